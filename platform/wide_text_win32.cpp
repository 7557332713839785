// Conversions between the program's UTF-8 and the system's UTF-16.
#include "wide_text_win32.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <utility>

namespace {

// UTF-8 to UTF-16 with the given flags (0, or MB_ERR_INVALID_CHARS to refuse
// what is not UTF-8). An empty text is valid: the system call decides.
bool widen(const char* text, std::size_t length, DWORD flags, std::wstring* wide) {
  wide->clear();
  if (length == 0) return true;
  if (length > INT_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int bytes = static_cast<int>(length);
  int units = MultiByteToWideChar(CP_UTF8, flags, text, bytes, NULL, 0);
  if (units <= 0) return false;  // the last error says why
  wide->resize(static_cast<std::size_t>(units));
  return MultiByteToWideChar(CP_UTF8, flags, text, bytes, &(*wide)[0], units) == units;
}

}  // namespace

WideName::WideName(const char* name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  valid_ = widen(name, std::strlen(name), MB_ERR_INVALID_CHARS, &text_);
  if (!valid_) text_.clear();
}

bool utf8FromWide(const wchar_t* text, std::size_t length, std::string* utf8) {
  if (length == 0) {
    utf8->clear();
    return true;
  }
  if (text == nullptr || length > INT_MAX) return false;
  int units = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, NULL, 0, NULL, NULL);
  if (bytes <= 0) return false;
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, &converted[0], bytes, NULL, NULL) != bytes) {
    return false;
  }
  *utf8 = std::move(converted);
  return true;
}

bool utf8FromWideInto(const wchar_t* text, std::size_t length, char* buffer, std::size_t size) {
  std::string utf8;
  if (buffer == nullptr || !utf8FromWide(text, length, &utf8) || utf8.size() + 1 > size) return false;
  std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
  return true;
}

std::wstring wideForDisplay(const char* text, std::size_t length) {
  std::wstring wide;
  if (text == nullptr || !widen(text, length, 0, &wide)) wide.clear();
  return wide;
}
