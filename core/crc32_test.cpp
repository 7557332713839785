#include "core/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> noise(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  return bytes;
}

std::uint32_t zlibCrc(const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

TEST(Crc32, TheCheckValueOfTheStandard) {
  EXPECT_EQ(crc32Of("123456789", 9), 0xcbf43926u);
  EXPECT_EQ(crc32Of(nullptr, 0), 0u);
}

// The folding implementation takes other paths for short runs, for runs
// around its block sizes and for starts off a word boundary: zlib's answer
// must come out of each.
TEST(Crc32, AgreesWithZlibAtEveryLengthAndAlignment) {
  std::vector<unsigned char> bytes = noise(70000);
  for (std::size_t size : {1, 3, 7, 8, 15, 16, 17, 31, 32, 63, 64, 65, 127, 128, 255, 256, 1000, 16384, 32896, 65543}) {
    for (std::size_t start : {0, 1, 3, 8}) {
      SCOPED_TRACE("size " + std::to_string(size) + " from " + std::to_string(start));
      EXPECT_EQ(crc32Of(bytes.data() + start, size), zlibCrc(bytes.data() + start, size));
    }
  }
}

// An A78 image's whole-file CRC comes from its header's and its data's, and
// a CRC can be carried on over more bytes: both equal the CRC of the whole.
TEST(Crc32, JoinedAndExtendedEqualTheWhole) {
  std::vector<unsigned char> bytes = noise(40000);
  for (std::size_t split : {0, 1, 128, 4096, 39999, 40000}) {
    SCOPED_TRACE("split at " + std::to_string(split));
    std::uint32_t whole = zlibCrc(bytes.data(), bytes.size());
    std::uint32_t head = crc32Of(bytes.data(), split);
    std::uint32_t tail = crc32Of(bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(crc32Joined(head, tail, bytes.size() - split), whole);
    EXPECT_EQ(crc32Extend(head, bytes.data() + split, bytes.size() - split), whole);
  }
}

// zlib's own join of a long run (its length type holds it here) as a second
// opinion where no test could checksum the bytes themselves.
TEST(Crc32, JoinsRunsLongerThanFourGigabytes) {
  const std::uint64_t length = (std::uint64_t(1) << 32) + 12345;
  EXPECT_EQ(crc32Joined(0x12345678u, 0x9abcdef0u, length),
            static_cast<std::uint32_t>(crc32_combine(0x12345678u, 0x9abcdef0u, static_cast<z_off_t>(length))));
}

}  // namespace
