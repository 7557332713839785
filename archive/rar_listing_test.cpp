// Whether a RAR listing was the whole archive: an archive of an image and
// a text, cut or with single fields damaged, each giving the flaw the
// reader names (none where the chain still ends at the end block or the
// file's end), from memory and from a file alike; and every real fixture
// archive listed whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/rar_reader.h"
#include "support/program_runner.h"
#include "support/rar_archive_writer.h"
#include "support/test_sources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t firstBlock = 7 + 13;  // behind the marker and main header

std::string imageAndText() {
  Bytes image(3000), readme = {'r', 'e', 'a', 'd', ' ', 'm', 'e'};
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  Bytes archive = buildRarArchive({storedMember("game.a78", image), storedMember("readme.txt", readme)}, false);
  return {archive.begin(), archive.end()};
}

unsigned get16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

void put16(std::string& b, std::size_t at, unsigned value) {
  b[at] = static_cast<char>(value & 0xFF);
  b[at + 1] = static_cast<char>(value >> 8);
}

std::size_t secondBlock(const std::string& b) {
  std::uint32_t packed = get16(b, firstBlock + 7) | get16(b, firstBlock + 9) << 16;
  return firstBlock + get16(b, firstBlock + 5) + packed;
}

struct RarDamage {
  const char* what;
  std::function<void(std::string&)> damage;
  const char* flaw;  // null: the listing is whole
};

const std::vector<RarDamage>& rarDamages() {
  static const std::vector<RarDamage> table = {
      {"intact", [](std::string&) {}, nullptr},
      {"without its end block", [](std::string& b) { b.resize(b.size() - 7); }, nullptr},
      {"bytes behind the end block", [](std::string& b) { b += "trailing"; }, nullptr},
      {"second block header of 3 bytes", [](std::string& b) { put16(b, secondBlock(b) + 5, 3); },
       "Block header cut short"},
      {"cut inside the second header", [](std::string& b) { b.resize(secondBlock(b) + 20); },
       "File header cut short"},
      {"cut inside the second member's data", [](std::string& b) { b.resize(b.size() - 9); },
       "Member data past the end of the archive"},
      {"cut inside the end block", [](std::string& b) { b.resize(b.size() - 3); }, "Block header cut short"},
      {"cut behind the first member", [](std::string& b) { b.resize(secondBlock(b) + 4); },
       "Block header cut short"},
      {"second block's type", [](std::string& b) { b[secondBlock(b) + 2] = static_cast<char>(0x8B); },
       "Block of unknown type"},
      {"first header's CRC", [](std::string& b) { b[firstBlock] ^= 1; }, "File header CRC error"},
      {"first member's packed size", [](std::string& b) { b[firstBlock + 7] ^= 4; }, "File header CRC error"},
      {"second name length", [](std::string& b) { put16(b, secondBlock(b) + 26, 200); }, "File header cut short"},
      {"first header size one larger", [](std::string& b) { put16(b, firstBlock + 5, get16(b, firstBlock + 5) + 1); },
       "File header CRC error"},
  };
  return table;
}

std::string verdict(const ByteSource& source) {
  RarEntry* head = nullptr;
  const char* flaw = "untouched";
  int count = rarListArchive(source, &head, &flaw);
  rarFreeList(head);
  if (count == 0) return "not listed";
  return flaw != nullptr ? flaw : "whole";
}

class RarListingTest : public testing::TestWithParam<SourceKind> {};

}  // namespace

TEST_P(RarListingTest, EachDamageNamesItsFlaw) {
  const std::string base = imageAndText();
  for (const RarDamage& d : rarDamages()) {
    SCOPED_TRACE(d.what);
    std::string bytes = base;
    d.damage(bytes);
    TestSource source(GetParam(), bytes);
    ASSERT_TRUE(source.ok());
    EXPECT_EQ(verdict(source.source()), d.flaw != nullptr ? d.flaw : "whole");
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RarListingTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });

// Archives of other writers, RAR 1.5 to 4: the chain and the header CRCs
// read as they wrote them.
TEST(RarListing, EveryFixtureArchiveIsListedWhole) {
  namespace fs = std::filesystem;
  const std::string folder = NUVO_SOURCE_DIR "/../shared/fixtures/rar/";
  std::error_code ignored;
  int seen = 0;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
    if (it->path().extension() != ".rar") continue;
    TestSource source(SourceKind::Memory, readBytes(it->path().string()));
    std::string found = verdict(source.source());
    if (found == "not listed") continue;  // RAR 5, or headers encrypted
    EXPECT_EQ(found, "whole") << it->path().filename();
    ++seen;
  }
  if (seen == 0) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar";
}
