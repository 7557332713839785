// Pieces shared by the XML and the text DAT readers: byte classes, the
// byte-order mark, line numbers of error positions and the two numbers every
// rom carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dat/dat_file.h"

/// Blank, tab, CR or LF.
inline bool isDatBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// A byte below 32 other than tab, CR and LF: never part of a DAT.
inline bool isDatControl(unsigned char c) {
  return c < 32 && !isDatBlank(c);
}

/// 3 when the data starts with a UTF-8 byte-order mark, else 0.
std::size_t datByteOrderMarkLength(const unsigned char* data, std::size_t length);

/// The 1-based line of offset `pos`: LF, CR LF and a lone CR each end a line.
std::size_t datLineAt(const unsigned char* data, std::size_t length, std::size_t pos);

/// Fills *error with the line of `pos` and the message; returns false.
bool datFail(DatError* error, const unsigned char* data, std::size_t length, std::size_t pos,
             const char* message);

/// The value of a decimal digit, or with `hex` also of a hex digit in
/// either case; -1 for any other byte.
constexpr int datDigitValue(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Reads a decimal size; null on success, else the message.
const char* parseDatSize(const unsigned char* text, std::size_t length, std::uint64_t* size);

/// Reads a CRC of 1 to 8 hex digits, either case; null on success, else the
/// message.
const char* parseDatCrc(const unsigned char* text, std::size_t length, std::uint32_t* crc);

/// True when the bytes spell `lowerWord` in any letter case.
bool datWordIs(const unsigned char* text, std::size_t length, const char* lowerWord);
