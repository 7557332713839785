/*
 * Writes and reads the fields of record lines: numbers as decimal digits, and a path as a space,
 * its byte length, a colon and then the bytes. takePath reads the length with takeNumber and then
 * exactly that many bytes, so a path may hold spaces, colons or any other byte. fileSizeAndCrc
 * reads a file in 64 KiB pieces and extends the CRC piece by piece.
 */
#include "rename/record_fields.h"

#include <cstdio>

#include "core/crc32.h"
#include "platform/platform.h"

namespace {

// No path the program writes is longer; a longer one is no line of ours.
constexpr std::size_t longestPath = 4096;

}  // namespace

// For example, "a b" becomes " 3:a b".
std::string pathField(const std::string& path) { return " " + std::to_string(path.size()) + ":" + path; }

bool takeNumber(const std::string& text, std::size_t* at, std::uint64_t* value, bool allowSign) {
  while (*at < text.size() && text[*at] == ' ') ++*at;
  bool negative = allowSign && *at < text.size() && text[*at] == '-';
  if (negative) ++*at;
  std::size_t start = *at;
  std::uint64_t number = 0;
  // At most 20 digits are read; a later digit is left at *at.
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 20) {
    number = number * 10 + static_cast<unsigned>(text[*at] - '0');
    ++*at;
  }
  *value = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number)) : number;
  // True only when a digit was read; a lone '-' still returns false but leaves *at past the sign.
  return *at > start;
}

bool takePath(const std::string& text, std::size_t* at, std::string* path) {
  std::uint64_t length = 0;
  // The length must be followed directly by ':'. For example, " 3:abc" yields "abc" with *at just
  // past the 'c'.
  if (!takeNumber(text, at, &length) || length > longestPath || *at >= text.size() || text[*at] != ':') return false;
  ++*at;
  // A length that runs past the end of the text means the line was cut.
  if (text.size() - *at < length) return false;
  path->assign(text, *at, static_cast<std::size_t>(length));
  *at += static_cast<std::size_t>(length);
  return true;
}

bool fileSizeAndCrc(const std::string& path, std::uint64_t* size, std::uint32_t* crc) {
  FILE* file = openFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::uint32_t found = 0;  // the CRC of nothing
  std::uint64_t read = 0;
  unsigned char piece[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
    found = crc32Extend(found, piece, got);
    read += got;
  }
  // Size and CRC are set even after a read error, but a false result tells the caller not to trust
  // them.
  bool whole = std::ferror(file) == 0;
  std::fclose(file);
  *size = read;
  *crc = found;
  return whole;
}
