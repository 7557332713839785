#include "support/a78_image.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "support/zip_writer.h"

namespace {

const std::uint32_t* crcTable() {
  static std::uint32_t table[256];
  static bool built = false;
  if (!built) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    built = true;
  }
  return table;
}

// The table entry whose top byte is `top` (the top bytes are all distinct).
std::uint32_t indexByTopByte(std::uint32_t top) {
  const std::uint32_t* table = crcTable();
  for (std::uint32_t i = 0; i < 256; ++i) {
    if ((table[i] >> 24) == top) return i;
  }
  return 0;
}

std::string header() {
  std::string h(128, '\0');
  h[0] = 1;
  std::memcpy(&h[1], "ATARI7800", 9);
  return h;
}

std::string randomData(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
    data[i] = static_cast<char>(x);
  }
  return data;
}

}  // namespace

void forceCrc32(std::string* data, std::uint32_t crc) {
  std::size_t n = data->size();
  // Register after the bytes before the last four.
  std::uint32_t before = ~static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data->data()), static_cast<uInt>(n - 4)));
  // Four bytes xored into the register act like four zero bytes processed
  // from (register ^ bytes); undo those four zero-byte steps from the goal.
  std::uint32_t s = ~crc;
  const std::uint32_t* table = crcTable();
  for (int i = 0; i < 4; ++i) {
    std::uint32_t k = indexByTopByte(s >> 24);
    s = ((s ^ table[k]) << 8) | k;
  }
  std::uint32_t bytes = s ^ before;
  for (int i = 0; i < 4; ++i) (*data)[n - 4 + i] = static_cast<char>(bytes >> (8 * i));
}

std::string makeA78Image(std::size_t totalSize, std::uint32_t crc, std::uint32_t seed) {
  std::string data = randomData(totalSize - 128, seed);
  forceCrc32(&data, crc);
  return header() + data;
}

std::string makeUnknownA78Image(std::size_t totalSize, std::uint32_t seed) {
  return header() + randomData(totalSize - 128, seed + 0x5eed);
}

std::uint32_t a78DataCrc(const std::string& image) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(image.data()) + 128, static_cast<uInt>(image.size() - 128)));
}

std::uint32_t knownEntryCrc(const char* entryText) {
  return static_cast<std::uint32_t>(std::strtoul(entryText, nullptr, 16));
}

std::string gzipBytes(const std::string& data) {
  // A minimal gzip member: fixed header (deflate, no name, no time), the raw
  // deflate stream, then CRC-32 and size, both little-endian.
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  out += deflateRaw(data);
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  for (std::uint32_t value : {crc, size}) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  }
  return out;
}
