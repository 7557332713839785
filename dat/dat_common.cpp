#include "dat/dat_common.h"

#include <cstring>

#include "core/ascii.h"

std::size_t datByteOrderMarkLength(const unsigned char* data, std::size_t length) {
  bool mark = length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  return mark ? 3 : 0;
}

std::size_t datLineAt(const unsigned char* data, std::size_t length, std::size_t pos) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < pos && i < length; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= length || data[i + 1] != '\n'))) ++line;
  }
  return line;
}

bool datFail(DatError* error, const unsigned char* data, std::size_t length, std::size_t pos,
             const char* message) {
  error->line = datLineAt(data, length, pos);
  error->message = message;
  return false;
}

const char* parseDatSize(const unsigned char* text, std::size_t length, std::uint64_t* size) {
  if (length == 0) return "size is not a number";
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return "size is not a number";
    unsigned digit = text[i] - '0';
    if (value > (UINT64_MAX - digit) / 10) return "size is too large";
    value = value * 10 + digit;
  }
  *size = value;
  return nullptr;
}

int datDigitValue(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* parseDatCrc(const unsigned char* text, std::size_t length, std::uint32_t* crc) {
  const char* wrong = "crc is not 1 to 8 hex digits";
  if (length == 0 || length > 8) return wrong;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    int digit = datDigitValue(text[i], true);
    if (digit < 0) return wrong;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  *crc = value;
  return nullptr;
}

bool datWordIs(const unsigned char* text, std::size_t length, const char* lowerWord) {
  if (length != std::strlen(lowerWord)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiLower(static_cast<char>(text[i])) != lowerWord[i]) return false;
  }
  return true;
}
