// Damaged archives: each case damages the two-member base archive (or makes
// a broken one) and names the step that must fail, the message the ZIP error
// log must get, the console hint and, for reads, the result.
#include <filesystem>
#include <functional>

#include "archive/zip_reader.h"
#include "archive/zip_test_fixture.h"

namespace {

enum class Stage { Open, List, Read };

struct Corruption {
  const char* what;
  std::function<void(std::string&, const Layout&)> damage;
  Stage stage;
  int member;  // the member read (Stage::Read)
  const char* message;
  const char* hint;
  int result;
};

constexpr std::uint32_t all32 = 0xFFFFFFFF;

const std::vector<Corruption>& corruptions() {
  static const std::vector<Corruption> table = {
      {"empty file", [](std::string& z, const Layout&) { z.clear(); },
       Stage::Open, 0, "Empty file", zipHintCorrupt, 0},
      {"ten bytes", [](std::string& z, const Layout&) { z.resize(10); },
       Stage::Open, 0, "Reading ECD", zipHintCorrupt, 0},
      {"no end signature", [](std::string& z, const Layout& at) { z[at.end] = 'Q'; },
       Stage::Open, 0, "Reading ECD", zipHintCorrupt, 0},
      // A record can lie at most 65557 bytes before the end; further back is
      // not searched.
      {"end record far from the end", [](std::string& z, const Layout&) { z += std::string(140000, 'x'); },
       Stage::Open, 0, "Reading ECD", zipHintCorrupt, 0},
      {"no entries", [](std::string& z, const Layout&) { z = makeZip({}); },
       Stage::Open, 0, "Cannot span disks", zipHintFormat, 0},
      {"disk numbers differ", [](std::string& z, const Layout& at) { put16(z, at.end + 4, 1); },
       Stage::Open, 0, "Cannot span disks", zipHintFormat, 0},
      {"entry counts differ", [](std::string& z, const Layout& at) { put16(z, at.end + 8, 1); },
       Stage::Open, 0, "Cannot span disks", zipHintFormat, 0},
      {"directory offset past the end",
       [](std::string& z, const Layout& at) { put32(z, at.end + 16, static_cast<std::uint32_t>(z.size() + 1)); },
       Stage::Open, 0, "Seeking to central directory", zipHintCorrupt, 0},
      {"directory of 2 GB", [](std::string& z, const Layout& at) { put32(z, at.end + 12, 0x7FFFFFFF); },
       Stage::Open, 0, "Reading central directory", zipHintCorrupt, 0},
      {"directory one byte past the end",
       [](std::string& z, const Layout& at) {
         put32(z, at.end + 12, static_cast<std::uint32_t>(z.size() - at.central0 + 1));
       },
       Stage::Open, 0, "Reading central directory", zipHintCorrupt, 0},
      {"name length past the directory", [](std::string& z, const Layout& at) { put16(z, at.central0 + 28, 0xFFFF); },
       Stage::List, 0, "Invalid filename length in directory", zipHintCorrupt, 0},
      {"directory shorter than a header", [](std::string& z, const Layout& at) { put32(z, at.end + 12, 40); },
       Stage::List, 0, "Invalid filename length in directory", zipHintCorrupt, 0},
      {"stored sizes differ", [](std::string& z, const Layout& at) { put32(z, at.central1 + 24, 701); },
       Stage::Read, 1, "Wrong uncompressed size in store compression", zipHintCorrupt, -3},
      {"version 4.5 needed", [](std::string& z, const Layout& at) { z[at.central0 + 6] = 45; },
       Stage::Read, 0, "Version too new", zipHintFormat, -2},
      {"host needed is Unix", [](std::string& z, const Layout& at) { z[at.central0 + 7] = 3; },
       Stage::Read, 0, "OS not supported", zipHintFormat, -2},
      {"member on disk 1", [](std::string& z, const Layout& at) { put16(z, at.central0 + 34, 1); },
       Stage::Read, 0, "Cannot span disks", zipHintFormat, -2},
      {"method 12", [](std::string& z, const Layout& at) { put16(z, at.central0 + 10, 12); },
       Stage::Read, 0, "Compression method unsupported", zipHintFormat, -2},
      {"local header past the end",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 42, static_cast<std::uint32_t>(z.size() + 100)); },
       Stage::Read, 0, "Reading header", zipHintCorrupt, -1},
      {"stored data past the end", [](std::string& z, const Layout& at) { put16(z, at.local1 + 28, 0xFFFF); },
       Stage::Read, 1, "Reading compressed data", zipHintCorrupt, -1},
      {"stored sizes of 4 GB",
       [](std::string& z, const Layout& at) {
         put32(z, at.central1 + 20, all32);
         put32(z, at.central1 + 24, all32);
       },
       Stage::Read, 1, "Reading compressed data", zipHintCorrupt, -1},
      {"deflated data past the end", [](std::string& z, const Layout& at) { put16(z, at.local0 + 28, 0xFFFF); },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"deflated stream cut short",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 20, get32(z, at.central0 + 20) - 10); },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"inflates beyond its stated size",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 24, 2999); },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"ends before its stated size",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 24, 3001); },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"deflated compressed size 0", [](std::string& z, const Layout& at) { put32(z, at.central0 + 20, 0); },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"deflated sizes of 4 GB",
       [](std::string& z, const Layout& at) {
         put32(z, at.central0 + 20, all32);
         put32(z, at.central0 + 24, all32);
       },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
      {"deflate data garbage", [](std::string& z, const Layout& at) { z[at.local0 + 30 + 8] = '\xFF'; },
       Stage::Read, 0, "Inflating compressed data", zipHintCorrupt, -3},
  };
  return table;
}

// Reads one member into a buffer of its stated size (capped: a 4 GB claim
// gets room for far more than the file holds) followed by guard bytes.
int readMember(ZipArchive* archive, const ZipEntry* entry, std::size_t fileSize) {
  const std::size_t room = std::min<std::size_t>(entry->uncompressedSize, fileSize + 4096);
  std::vector<unsigned char> buffer(room + 64, 0xA5);
  int result = zipReadEntry(entry, archive, buffer.data());
  for (std::size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "written past the member";
  return result;
}

}  // namespace

TEST_F(ZipTest, DamagedArchivesGiveTheirMessage) {
  const std::string base = baseZip();
  const Layout at(base);
  const std::size_t filesBefore = openFileCount();
  int n = 0;
  for (const Corruption& c : corruptions()) {
    SCOPED_TRACE(c.what);
    std::string zip = base;
    c.damage(zip, at);
    std::string path = write("damaged" + std::to_string(n++) + ".zip", zip);
    std::filesystem::remove(pathOf("Nuvo_ZIP.txt"));
    testing::internal::CaptureStdout();
    ZipArchive* archive = zipOpen(path.c_str());
    if (c.stage == Stage::Open) {
      EXPECT_EQ(archive, nullptr);
    } else if (archive != nullptr) {
      const ZipEntry* entry = zipNextEntry(archive);
      for (int i = 0; i < c.member && entry != nullptr; ++i) entry = zipNextEntry(archive);
      if (c.stage == Stage::List) {
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(zipNextEntry(archive), nullptr) << "a failed entry ends the listing";
      } else if (entry != nullptr) {
        EXPECT_EQ(readMember(archive, entry, zip.size()), c.result);
      } else {
        ADD_FAILURE() << "member not listed";
      }
      zipClose(archive);
    } else {
      ADD_FAILURE() << "zipOpen failed";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in zipfile " + path + "\n" + c.hint + "\n");
    EXPECT_EQ(errorLog(), "Error in zipfile " + path + ": " + c.message + "\n");
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "a failed zipOpen left a file open";
}
