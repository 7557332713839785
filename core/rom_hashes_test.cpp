#include "core/rom_hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The published test vectors of "abc", through the library and back as text.
TEST(RomHashes, ComputedAsPublished) {
  RomHashes h = computeHashes(bytesOf("abc"), 3, hashSha1 | hashMd5 | hashSha256);
  EXPECT_EQ(hashText(h, hashSha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hashText(h, hashMd5), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(hashText(h, hashSha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Only what is asked for is computed.
  RomHashes sha1Only = computeHashes(bytesOf("abc"), 3, hashSha1);
  EXPECT_EQ(sha1Only.kinds, hashSha1);
  EXPECT_EQ(hashText(sha1Only, hashMd5), "");
}

TEST(RomHashes, TakenFromHexTextOnlyWhenWellFormed) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"A9993E364706816ABA3E25717850C26C9CD0D89D", true},
      {"a9993e364706816aba3e25717850c26c9cd0d89d", true},
      {"a9993e364706816aba3e25717850c26c9cd0d89", false},    // a digit short
      {"a9993e364706816aba3e25717850c26c9cd0d89d0", false},  // a digit long
      {"g9993e364706816aba3e25717850c26c9cd0d89d", false},
      {"", false},
  };
  for (const auto& [text, taken] : cases) {
    RomHashes h;
    EXPECT_EQ(takeHexHash(&h, hashSha1, bytesOf(text), text.size()), taken) << text;
    EXPECT_EQ(h.kinds, taken ? hashSha1 : 0u) << text;
  }
}

// Hashes are compared only where both hold them; each differing kind is named.
TEST(RomHashes, DifferingKinds) {
  RomHashes abc = computeHashes(bytesOf("abc"), 3, hashSha1 | hashMd5);
  RomHashes abd = computeHashes(bytesOf("abd"), 3, hashSha1 | hashMd5 | hashSha256);
  EXPECT_EQ(differingHashes(abc, abc), 0u);
  EXPECT_EQ(differingHashes(abc, abd), hashSha1 | hashMd5);
  RomHashes md5Only;
  std::string md5 = hashText(abc, hashMd5);
  ASSERT_TRUE(takeHexHash(&md5Only, hashMd5, bytesOf(md5), md5.size()));
  EXPECT_EQ(differingHashes(md5Only, abc), 0u);
  EXPECT_EQ(differingHashes(md5Only, abd), hashMd5);
  EXPECT_EQ(differingHashes(RomHashes(), abd), 0u);
}

}  // namespace
