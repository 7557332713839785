/*
 * Bounded copy, append and format into fixed buffers, each answering whether the whole text fit;
 * appendText measures the existing text with strnlen, so a target without a terminator inside its
 * size is refused untouched.
 */
#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool copyText(char* dst, std::size_t size, const char* src) {
  if (size == 0) return false;
  std::size_t length = std::strlen(src);
  bool fits = length < size;
  // When cut, size - 1 bytes leave room for the terminator: size 6 and "abcdefgh" give "abcde" and
  // false.
  std::size_t n = fits ? length : size - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return fits;
}

bool appendText(char* dst, std::size_t size, const char* src) {
  std::size_t used = strnlen(dst, size);
  if (used >= size) return false;
  return copyText(dst + used, size - used, src);
}

bool formatText(char* dst, std::size_t size, const char* format, ...) {
  if (size == 0) return false;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(dst, size, format, args);
  va_end(args);
  if (n < 0) {
    dst[0] = '\0';
    return false;
  }
  // vsnprintf returns the length the full result would need, so a length of size or more means it
  // was cut.
  return static_cast<std::size_t>(n) < size;
}

bool containsText(const char* text, const char* part) {
  return std::strstr(text, part) != nullptr;
}
