// The names Windows takes for devices instead of files, whatever folder they
// stand in. Header only: the DAT reader, which links nothing, uses it too.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ascii.h"

namespace device_names_detail {

// The longest device name, "CONOUT$" (a superscript digit is two bytes, so
// "COM" and one is five): longer names are never devices, and a DAT of a
// hundred thousand games is mostly such names.
constexpr std::size_t longestDeviceName = 7;

inline bool equalsIgnoringCase(std::string_view text, std::size_t length, const char* word) {
  return length == std::strlen(word) && asciiEqualIgnoringCase(text.data(), word, length);
}

// Superscript digits come as UTF-8.
inline bool isDeviceWord(std::string_view name, std::size_t baseLength) {
  if (baseLength < 3 || baseLength > longestDeviceName) return false;
  for (const char* word : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalsIgnoringCase(name, baseLength, word)) return true;
  }
  for (const char* prefix : {"COM", "LPT"}) {
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
      if (equalsIgnoringCase(name, baseLength, (std::string(prefix) + digit).c_str())) return true;
    }
  }
  return false;
}

}  // namespace device_names_detail

/// When `name` is a Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9
/// and their superscript-digit forms, CONIN$, CONOUT$; any case, whatever
/// follows its first dot, blanks before that dot dropped, as Windows opens
/// the device for all of these): the length of the device part. Else 0.
inline std::size_t windowsDeviceNameLength(std::string_view name) {
  // Every device name starts with one of these letters; most names do not,
  // and need no search for their first dot.
  char first = name.empty() ? '\0' : asciiUpper(name[0]);
  if (first != 'C' && first != 'P' && first != 'A' && first != 'N' && first != 'L') return 0;
  std::size_t length = name.find('.');
  if (length == std::string_view::npos) length = name.size();
  while (length > 0 && name[length - 1] == ' ') --length;
  return device_names_detail::isDeviceWord(name, length) ? length : 0;
}
