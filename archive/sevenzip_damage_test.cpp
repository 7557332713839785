// Small 7z archives of the outside writers cut at every length and with one
// byte inverted at every offset: whatever the reader and libarchive make of
// the damage, nothing may crash, hang, touch memory out of bounds or leak
// it (the sanitizer build runs this under ASan and LeakSanitizer), and no
// member may be delivered with bytes other than its own.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "archive/sevenzip_test_fixture.h"
#include "support/temp_folder.h"

namespace {

using namespace sevenztest;

struct DamagedFixture {
  const char* what;
  const char* tool;
  const char* command;
};

// Encoded and plain headers, solid and non-solid blocks, a BCJ2 folder and
// each writer.
const DamagedFixture fixtures[] = {
    {"7-Zip LZMA2 solid", "7zz", "7zz a -bso0 -bsp0 -m0=LZMA2 ../out.7z *"},
    {"7-Zip Copy non-solid plain header", "7zz", "7zz a -bso0 -bsp0 -m0=Copy -ms=off -mhc=off ../out.7z *"},
    {"7-Zip BCJ2", "7zz", "7zz a -bso0 -bsp0 -mf=BCJ2 ../out.7z *"},
    {"p7zip PPMd plain header", "7za", "7za a -bso0 -bsp0 -m0=PPMd -mhc=off ../out.7z *"},
    {"bsdtar BZip2", "bsdtar", "bsdtar --format 7zip --options 7zip:compression=bzip2 -cf ../out.7z *"},
};

// Only a member's own bytes may come out, each member once, in order.
void checkRead(const ArchiveRead& read, const std::vector<SourceFile>& files, const std::string& what) {
  if (read.takesOutOfOrder != 0) ADD_FAILURE() << what << ": a member was taken twice or out of order";
  if (read.nullWithOk != 0) ADD_FAILURE() << what << ": a failed member gave data, or a read one none";
  if (read.complete && !read.problem.ok()) ADD_FAILURE() << what << ": complete, with a problem";
  for (const MemberRead& m : read.extracted) {
    if (m.status != ArchiveStatus::Ok) continue;
    const SourceFile* f = fileNamed(files, m.name);
    if (f == nullptr || m.data != f->bytes) ADD_FAILURE() << what << ": " << m.name << " delivered with wrong bytes";
  }
}

class SevenZipDamage : public testing::TestWithParam<DamagedFixture> {};

TEST_P(SevenZipDamage, CutAndFlippedArchivesAreReadSafely) {
  const DamagedFixture& c = GetParam();
  if (!haveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed; skipping \"" << c.what << "\"";
  TempFolder folder("nuvo-7z-damage-");
  const std::vector<SourceFile> files = smallFiles();
  const std::string archive = makeArchive(folder.path(), files, c.command);
  ASSERT_FALSE(archive.empty()) << c.command;
  ArchiveRead intact = readArchive(archive);
  ASSERT_TRUE(intact.complete) << intact.problem.text;
  ASSERT_EQ(intact.extracted.size(), 4u);
  checkRead(intact, files, "intact");
  for (std::size_t length = 0; length < archive.size(); ++length) {
    const std::string cut = archive.substr(0, length);
    const std::string what = "cut to " + std::to_string(length) + " bytes";
    const ArchiveRead read = readArchive(cut);
    checkRead(read, files, what);
    if (read.complete) ADD_FAILURE() << what << ": a cut archive's listing is complete";
    checkRead(readArchive(cut, 1u << 20, true), files, what + " (FILE*)");
  }
  for (std::size_t at = 0; at < archive.size(); ++at) {
    std::string flipped = archive;
    flipped[at] = static_cast<char>(~flipped[at]);
    checkRead(readArchive(flipped), files, "byte " + std::to_string(at) + " inverted");
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, SevenZipDamage, testing::ValuesIn(fixtures),
                         [](const testing::TestParamInfo<DamagedFixture>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
