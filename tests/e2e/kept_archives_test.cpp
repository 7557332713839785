// A tidy run removes a source only once it was read whole: an archive whose
// listing stopped early, or a gzip file holding more than its one image,
// stays exactly as it was, and the run says why (the archive's error log,
// the report's row); a member whose bytes fail their CRC-32 is damaged.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "support/rar5_writer.h"
#include "support/rar_archive_writer.h"
#include "support/zip_writer.h"

namespace {

const std::string readme = "Read me: this text must never be lost.\n";

void put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

unsigned get16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t get32(const std::string& bytes, std::size_t at) {
  return get16(bytes, at) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}

// An image and a text, deflated, as most tools write them.
std::string imageAndReadme() {
  ZipMember image{"game.a78", colorImage, true, false};
  ZipMember text{"readme.txt", readme, true, false};
  return makeZip({image, text});
}

// Where the central directory's entries of a ZIP without comments stand.
std::size_t firstEntry(const std::string& zip) { return get32(zip, zip.size() - 22 + 16); }
std::size_t secondEntry(const std::string& zip) {
  std::size_t first = firstEntry(zip);
  return first + 46 + get16(zip, first + 28);
}

// The same for a RAR archive: where the second block after the main header
// begins.
std::size_t secondRarBlock(const std::string& rar) {
  std::size_t first = 7 + 13;
  std::size_t next = first + get16(rar, first + 5);
  if ((get16(rar, first + 3) & 0x8000) != 0) next += get32(rar, first + 7);
  return next;
}

std::string storedRar(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<RarMemberPlan> plans;
  for (const auto& [name, data] : members) plans.push_back(storedMember(name, {data.begin(), data.end()}));
  std::vector<std::uint8_t> archive = buildRarArchive(plans, false);
  return {archive.begin(), archive.end()};
}

// The report as written (the tests look for plain fields, never quoted).
std::string reportOf(const TestTree& tree) { return readFile(tree.work("7800Report.csv")); }

// The files of the work folder but the lists a run writes (7800*.txt).
std::vector<std::string> filesBesideLists(const TestTree& tree) {
  std::vector<std::string> files;
  for (const std::string& name : tree.listing()) {
    bool list = name.rfind("7800", 0) == 0 && name.size() > 8 && name.compare(name.size() - 4, 4, ".txt") == 0;
    if (!list) files.push_back(name);
  }
  return files;
}

struct Damage {
  const char* what;
  const char* file;
  std::string bytes;
  const char* errorLog;  // the log that must name the archive, or null
};

std::vector<Damage> damages() {
  std::string longName = imageAndReadme();
  put16(longName, secondEntry(longName) + 28, 60000);
  std::string longComment = imageAndReadme();
  put16(longComment, firstEntry(longComment) + 32, 200);
  std::string fewerEntries = imageAndReadme();
  put16(fewerEntries, fewerEntries.size() - 22 + 8, 1);
  put16(fewerEntries, fewerEntries.size() - 22 + 10, 1);
  std::string cutRar = storedRar({{"game.a78", colorImage}, {"readme.txt", readme}});
  put16(cutRar, secondRarBlock(cutRar) + 5, 3);
  std::string cutRar5 = makeRar5({{"game.a78", colorImage}, {"readme.txt", readme}});
  cutRar5.resize(cutRar5.size() - 20);  // into the text's data
  return {
      {"second entry's name length 60000", "pack.zip", longName, "Nuvo_ZIP.txt"},
      {"first entry's comment length raised", "pack.zip", longComment, "Nuvo_ZIP.txt"},
      {"end record counts one entry of two", "pack.zip", fewerEntries, "Nuvo_ZIP.txt"},
      {"RAR block header of 3 bytes", "pack.rar", cutRar, "Nuvo_RAR.txt"},
      {"RAR5 archive cut short", "pack.rar", cutRar5, "Nuvo_RAR.txt"},
      {"gzip of two members", "pack.a78.gz", gzipBytes(colorImage) + gzipBytes(makeA78Image(16512, senso3Crc)),
       nullptr},
  };
}

// Each of these used to lose the text (or the second image): the listing
// stopped early, one image was placed and the source removed.
TEST(KeptArchives, AListingThatStoppedEarlyKeepsTheArchive) {
  for (const char* mode : {"rename", "inplace", "move", "moveit"}) {
    // The collect folder is drive h: on Windows.
    if (underRunner() && std::string(mode) == "moveit") continue;
    for (const Damage& damage : damages()) {
      SCOPED_TRACE(std::string(mode) + " zip, " + damage.what);
      TestTree tree;
      makeFolder(tree.home("temp"));
      writeFile(tree.work(damage.file), damage.bytes);
      RunResult r = tree.run({mode, "zip", "report"});
      EXPECT_EQ(r.exitCode, 0) << r.out;
      bool kept = fileExists(tree.work(damage.file)) && readBytes(tree.work(damage.file)) == damage.bytes;
      EXPECT_TRUE(kept) << r.out;
      if (damage.errorLog != nullptr) {
        EXPECT_NE(readFile(tree.work(damage.errorLog)).find(damage.file), std::string::npos) << r.out;
      }
      // A second run finds the kept archive's image in place already.
      std::vector<std::string> before = filesBesideLists(tree);
      EXPECT_EQ(tree.run({mode, "zip"}).exitCode, 0);
      EXPECT_EQ(filesBesideLists(tree), before);
      std::string rows = reportOf(tree);
      EXPECT_NE(rows.find(std::string(damage.file) + ",,"), std::string::npos) << rows;
      EXPECT_NE(rows.find("kept: not read whole: "), std::string::npos) << rows;
    }
  }
}

// The directory's CRC-32 stands for the member's bytes: bytes that fail it
// are damaged, not an unknown image, and the archive stays.
TEST(KeptArchives, AZipMemberThatFailsItsCrcIsDamaged) {
  std::string zip = makeZip({{"game.a78", colorImage, false, false}, {"other.a78", sensoImage, true, false}});
  zip[30 + 8 + 200] = static_cast<char>(~zip[30 + 8 + 200]);  // within the first, stored member
  for (const char* mode : {"list", "rename"}) {
    SCOPED_TRACE(mode);
    TestTree tree;
    writeFile(tree.work("pair.zip"), zip);
    std::vector<std::string> args = {mode, "report"};
    if (std::string(mode) != "list") args.push_back("zip");
    RunResult r = tree.run(args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string rows = reportOf(tree);
    EXPECT_NE(rows.find("pair.zip,game.a78,zip,16512,,,damaged,"), std::string::npos) << rows;
    EXPECT_EQ(rows.find(",unknown,"), std::string::npos) << rows;
    EXPECT_TRUE(readBytes(tree.work("pair.zip")) == zip) << r.out;
  }
}

}  // namespace
