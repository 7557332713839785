// ASCII letters, the same whatever the C library's locale: only the bytes
// A-Z and a-z are letters, and only they change case. Names, option words
// and extensions are compared through these, never through <cctype>, whose
// answers for bytes above 127 depend on the locale. Header only (the DAT
// reader, which links nothing, uses it too).
#pragma once

#include <cstddef>

/// True for A-Z and a-z.
constexpr bool asciiIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// c in upper case when it is one of a-z; any other byte as it is.
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// c in lower case when it is one of A-Z; any other byte as it is.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// True when the `length` bytes at `a` and at `b` are equal apart from the
/// case of A-Z: the one comparison of names and extensions without case.
inline bool asciiEqualIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}
