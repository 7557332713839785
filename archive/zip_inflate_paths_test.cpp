// A deflated member held in memory is inflated in one call, read from a
// file piece by piece through zlib: the streams here are the ones where
// the two could part (codes the format reserves, which only zlib refuses;
// a stream ending in an earlier piece than its last; one that needs a zero
// byte beyond its end), and each must come out alike from both, bytes and
// verdict, and as zlib has always judged it.
#include "archive/zip_test_fixture.h"
#include "core/crc32.h"
#include "support/crafted_deflate.h"

namespace {

// An archive of one member whose compressed bytes are `stream`, said to
// unpack to `size` bytes whose CRC-32 is `crc`.
std::string zipOfStream(const std::string& stream, std::uint32_t size, std::uint32_t crc) {
  std::string zip = makeZip({{"game.a78", stream, false}});
  // One member: the directory holds one entry (Layout is for two).
  const std::size_t central = get32(zip, zip.size() - 22 + 16);
  put16(zip, central + 10, 8);
  put32(zip, central + 16, crc);
  put32(zip, central + 24, size);
  return zip;
}

struct CraftedMember {
  const char* what;
  std::string stream;
  std::string expected;  // the member's bytes; empty where it is damaged
  std::uint32_t size;
};

std::vector<CraftedMember> craftedMembers() {
  const std::string lead = craftedNoise(30000);
  const std::string image = craftedNoise(20000, 3);
  const std::string packed = deflateRaw(image);
  const std::string empty = storedThenEmptyBlock(image);
  return {
      // A match 24577 bytes back through distance code 30, or of 258 bytes
      // through length code 286; the directory's CRC is not that of what
      // libdeflate would make of them.
      {"distance code 30", storedThenMatch(lead, 257, 0, 0, 30, 0, 13), "", 30003},
      {"length code 286", storedThenMatch(lead.substr(0, 10), 286, 0, 0, 0, 0, 0), "", 268},
      {"stream ends a piece before its last", packed + craftedNoise(40000), "",
       static_cast<std::uint32_t>(image.size())},
      {"bytes behind the stream within its last piece", packed + craftedNoise(100), image,
       static_cast<std::uint32_t>(image.size())},
      {"last byte left out, all zero bits", empty.substr(0, empty.size() - 1), image,
       static_cast<std::uint32_t>(image.size())},
      {"whole stream", empty, image, static_cast<std::uint32_t>(image.size())},
  };
}

class ZipInflatePathsTest : public ZipTest {};

TEST_F(ZipInflatePathsTest, MemoryAndFileGiveWhatZlibGives) {
  for (const CraftedMember& s : craftedMembers()) {
    SCOPED_TRACE(s.what);
    // The CRC the directory states: of the member's right bytes, or of
    // bytes no inflater makes of the damaged streams.
    const std::string stated = s.expected.empty() ? std::string(s.size, 'x') : s.expected;
    std::string zip = zipOfStream(s.stream, s.size, crc32Of(stated.data(), stated.size()));
    problems.clear();
    std::vector<ZipMemberRead> fromMemory = readAll(zip, SourceKind::Memory);
    std::string memoryProblems = problems;
    problems.clear();
    std::vector<ZipMemberRead> fromFile = readAll(zip, SourceKind::File);
    ASSERT_EQ(fromMemory.size(), 1u);
    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_EQ(fromMemory[0].status, fromFile[0].status);
    EXPECT_EQ(memoryProblems, problems);
    if (s.expected.empty()) {
      EXPECT_EQ(fromMemory[0].status, ZipStatus::Damaged);
      EXPECT_EQ(problems, "Inflating compressed data\n");
    } else {
      EXPECT_EQ(fromMemory[0].status, ZipStatus::Ok);
      EXPECT_TRUE(fromMemory[0].data == s.expected) << "bytes from memory";
      EXPECT_TRUE(fromFile[0].data == s.expected) << "bytes from the file";
    }
  }
}

}  // namespace
