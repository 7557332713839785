// Synthetic A78 images for tests and the demo: a 128-byte header with
// "ATARI7800" at bytes 1-9, pseudo-random data, and four data bytes chosen
// so that the CRC-32 of the data comes out as wanted (CRC-32 is linear, so
// the last four bytes can steer it anywhere).
#pragma once

#include <cstdint>
#include <string>

/// An image of `totalSize` bytes (header included) whose data CRC is `crc`.
/// `seed` varies the pseudo-random data.
std::string makeA78Image(std::size_t totalSize, std::uint32_t crc, std::uint32_t seed = 1);

/// An image with a valid header and unsteered data (an unknown image).
std::string makeUnknownA78Image(std::size_t totalSize, std::uint32_t seed);

/// zlib's CRC-32 of the data behind the header.
std::uint32_t a78DataCrc(const std::string& image);

/// The CRC of a table entry, by index (0-129), from its text.
std::uint32_t knownEntryCrc(const char* entryText);

/// Chooses the last four bytes of `data` so that its CRC-32 is `crc`.
void forceCrc32(std::string* data, std::uint32_t crc);

/// gzip (with header and trailer) of data.
std::string gzipBytes(const std::string& data);
