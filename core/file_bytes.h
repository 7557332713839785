// Reading the numbers and bytes of a binary file: little-endian numbers
// taken byte by byte from memory, and positioning that refuses offsets the
// C library cannot represent instead of letting them wrap. The archive
// readers and the gzip source use them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

/// The 16-bit little-endian number at p (two readable bytes).
inline std::uint16_t readLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

/// The 32-bit little-endian number at p (four readable bytes).
inline std::uint32_t readLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

/// Seeks to an absolute offset. False when the seek fails or the offset does
/// not fit in a long (32 bits on Windows), where it would otherwise wrap.
inline bool seekToOffset(FILE* file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

/// Reads exactly count bytes; false on a short read.
inline bool readExactly(FILE* file, unsigned char* dest, std::size_t count) {
  return std::fread(dest, 1, count, file) == count;
}
