#include "core/crc32.h"

#include <libdeflate.h>

namespace {

// The CRC's polynomial, bit-reflected: bit 31 stands for x^0.
constexpr std::uint32_t polynomial = 0xedb88320u;

// a times b modulo the polynomial, both reflected.
std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ polynomial : b >> 1;
  }
  return product;
}

// x to the power of 8 * bytes modulo the polynomial: what appending that
// many bytes does to the CRC of what came before.
std::uint32_t shiftOfBytes(std::uint64_t bytes) {
  std::uint32_t result = 1u << 31;  // x^0
  std::uint32_t square = 1u << 23;  // x^8, one byte
  for (; bytes != 0; bytes >>= 1) {
    if ((bytes & 1) != 0) result = multiplyModulo(result, square);
    square = multiplyModulo(square, square);
  }
  return result;
}

}  // namespace

std::uint32_t crc32Of(const void* data, std::size_t size) { return crc32Extend(0, data, size); }

std::uint32_t crc32Extend(std::uint32_t crc, const void* data, std::size_t size) {
  // libdeflate reads nothing for 0 bytes, but wants a pointer all the same.
  static const unsigned char nothing = 0;
  return libdeflate_crc32(crc, size == 0 ? &nothing : data, size);
}

// The register after the first run, shifted over as many zero bits as the
// second run holds, then the second run's own CRC added: a CRC is linear,
// and the pre- and post-inversions of the two halves cancel this way.
std::uint32_t crc32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  return multiplyModulo(shiftOfBytes(secondSize), first) ^ second;
}
