// 7z archives made by the outside writers at test time, with every method
// and filter each offers: the listing must name every file with its size
// and kind, and every member must read back byte for byte, from memory and
// from a FILE* alike, or fail as unsupported with the method's name where
// libarchive cannot decode it. What it cannot decode is the pinned
// libarchive's word (3.7.4 reads ARM64 and BCJ behind PPMd, which 3.6
// could not): a newer one may read more. A case whose tool is not
// installed is skipped with a line saying which.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "archive/sevenzip_test_fixture.h"
#include "support/temp_folder.h"

namespace {

using namespace sevenztest;

struct WriterCase {
  const char* what;
  const char* tool;
  const char* switches;     // for 7zz and 7za; for bsdtar its --options
  // The method named for every member with data, or null: all read back;
  // "" where libarchive decodes it but then finds the data wrong.
  const char* unsupported;
};

const WriterCase writerCases[] = {
    {"7-Zip LZMA2 solid", "7zz", "-m0=LZMA2", nullptr},
    {"7-Zip LZMA2 non-solid", "7zz", "-m0=LZMA2 -ms=off", nullptr},
    {"7-Zip LZMA2 plain header", "7zz", "-m0=LZMA2 -mhc=off", nullptr},
    {"7-Zip LZMA", "7zz", "-m0=LZMA", nullptr},
    {"7-Zip LZMA non-solid plain header", "7zz", "-m0=LZMA -ms=off -mhc=off", nullptr},
    {"7-Zip PPMd", "7zz", "-m0=PPMd", nullptr},
    {"7-Zip PPMd non-solid", "7zz", "-m0=PPMd -ms=off", nullptr},
    {"7-Zip BZip2", "7zz", "-m0=BZip2", nullptr},
    {"7-Zip Deflate", "7zz", "-m0=Deflate", nullptr},
    {"7-Zip Copy", "7zz", "-m0=Copy", nullptr},
    {"7-Zip Copy plain header", "7zz", "-m0=Copy -mhc=off", nullptr},
    {"7-Zip strongest level", "7zz", "-mx=9", nullptr},
    {"7-Zip Deflate64", "7zz", "-m0=Deflate64", "Deflate64"},
    {"7-Zip BCJ LZMA", "7zz", "-m0=BCJ -m1=LZMA", nullptr},
    {"7-Zip BCJ LZMA2", "7zz", "-m0=BCJ -m1=LZMA2", nullptr},
    {"7-Zip BCJ BZip2", "7zz", "-m0=BCJ -m1=BZip2", nullptr},
    {"7-Zip BCJ Deflate", "7zz", "-m0=BCJ -m1=Deflate", nullptr},
    {"7-Zip BCJ Copy", "7zz", "-m0=BCJ -m1=Copy", nullptr},
    {"7-Zip BCJ PPMd", "7zz", "-m0=BCJ -m1=PPMd", nullptr},
    {"7-Zip BCJ2 four coders", "7zz", "-mf=BCJ2", nullptr},
    {"7-Zip BCJ2 LZMA2", "7zz", "-m0=BCJ2 -m1=LZMA2", nullptr},
    {"7-Zip BCJ2 PPMd", "7zz", "-m0=BCJ2 -m1=PPMd", nullptr},
    {"7-Zip BCJ2 BZip2", "7zz", "-m0=BCJ2 -m1=BZip2", nullptr},
    {"7-Zip ARM", "7zz", "-m0=ARM -m1=LZMA2", nullptr},
    {"7-Zip ARMT", "7zz", "-m0=ARMT -m1=LZMA2", nullptr},
    // Behind LZMA (no end marker) these filters keep back their last
    // incomplete unit, and libarchive (3.7.4) finds the block cut short:
    // ARMT always, IA64 when the block is not a whole number of 16-byte
    // bundles (3400 bytes here).
    {"7-Zip ARMT LZMA", "7zz", "-m0=ARMT -m1=LZMA", ""},
    {"7-Zip IA64 LZMA", "7zz", "-m0=IA64 -m1=LZMA", ""},
    {"7-Zip PPC LZMA", "7zz", "-m0=PPC -m1=LZMA", nullptr},
    {"7-Zip PPC", "7zz", "-m0=PPC -m1=LZMA2", nullptr},
    {"7-Zip SPARC", "7zz", "-m0=SPARC -m1=LZMA2", nullptr},
    {"7-Zip IA64", "7zz", "-m0=IA64 -m1=LZMA2", nullptr},
    {"7-Zip Delta", "7zz", "-m0=Delta:4 -m1=LZMA2", nullptr},
    {"7-Zip ARM64", "7zz", "-m0=ARM64 -m1=LZMA2", nullptr},
    {"7-Zip RISCV", "7zz", "-m0=RISCV -m1=LZMA2", "RISCV"},
    {"7-Zip two filters", "7zz", "-m0=BCJ -m1=Delta -m2=LZMA2", "several filters"},
    {"p7zip LZMA2", "7za", "-m0=LZMA2", nullptr},
    {"p7zip LZMA non-solid plain header", "7za", "-m0=LZMA -ms=off -mhc=off", nullptr},
    {"p7zip PPMd", "7za", "-m0=PPMd", nullptr},
    {"p7zip BZip2", "7za", "-m0=BZip2", nullptr},
    {"p7zip Deflate", "7za", "-m0=Deflate", nullptr},
    {"p7zip Copy", "7za", "-m0=Copy", nullptr},
    {"p7zip BCJ LZMA", "7za", "-m0=BCJ -m1=LZMA", nullptr},
    {"p7zip BCJ2", "7za", "-mf=BCJ2", nullptr},
    {"p7zip ARM", "7za", "-m0=ARM -m1=LZMA2", nullptr},
    {"p7zip Delta", "7za", "-m0=Delta:2 -m1=LZMA", nullptr},
    {"p7zip Deflate64", "7za", "-m0=Deflate64", "Deflate64"},
    {"bsdtar default", "bsdtar", "", nullptr},
    {"bsdtar LZMA2", "bsdtar", "7zip:compression=lzma2", nullptr},
    {"bsdtar PPMd", "bsdtar", "7zip:compression=ppmd", nullptr},
    {"bsdtar BZip2", "bsdtar", "7zip:compression=bzip2", nullptr},
    {"bsdtar Deflate", "bsdtar", "7zip:compression=deflate", nullptr},
    {"bsdtar stored", "bsdtar", "7zip:compression=store", nullptr},
};

std::string commandFor(const WriterCase& c) {
  std::string tool = c.tool;
  if (tool == "bsdtar") {
    std::string options = c.switches[0] != '\0' ? std::string(" --options ") + c.switches : "";
    return "bsdtar --format 7zip" + options + " -cf ../out.7z *";
  }
  return tool + " a -bso0 -bsp0 " + c.switches + " ../out.7z *";
}

class SevenZipWriters : public testing::TestWithParam<WriterCase> {};

// The listing names every file and the folder, with the right kind.
void expectListing(const ArchiveRead& read, const std::vector<SourceFile>& files) {
  ASSERT_EQ(read.members.size(), files.size() + 1) << "the files and the folder \"sub\"";
  for (const ArchiveMember& m : read.members) {
    SCOPED_TRACE(m.name);
    if (m.name == "sub") {
      EXPECT_TRUE(m.folder);
      EXPECT_EQ(m.size, 0u);
      continue;
    }
    const SourceFile* f = fileNamed(files, m.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(m.size, f->bytes.size());
    EXPECT_FALSE(m.folder || m.encrypted || m.hasCrc);
  }
}

void expectMembers(const ArchiveRead& read, const std::vector<SourceFile>& files, const char* unsupported) {
  EXPECT_EQ(read.extracted.size(), files.size()) << "every file is offered";
  EXPECT_EQ(read.takesOutOfOrder, 0);
  EXPECT_EQ(read.nullWithOk, 0);
  for (const MemberRead& m : read.extracted) {
    SCOPED_TRACE(m.name);
    if (unsupported != nullptr && !fileNamed(files, m.name)->bytes.empty()) {
      EXPECT_EQ(m.status, *unsupported != '\0' ? ArchiveStatus::Unsupported : ArchiveStatus::Damaged);
      if (*unsupported != '\0') {
        EXPECT_EQ(m.text, unsupported);
      }
      EXPECT_TRUE(m.data.empty());
      continue;
    }
    EXPECT_EQ(m.status, ArchiveStatus::Ok) << m.text;
    const SourceFile* f = fileNamed(files, m.name);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(m.data == f->bytes) << "bytes differ";
  }
}

TEST_P(SevenZipWriters, MembersReadBackOrAreNamedUnsupported) {
  const WriterCase& c = GetParam();
  if (!haveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed; skipping \"" << c.what << "\"";
  TempFolder folder("nuvo-7z-test-");
  const std::vector<SourceFile> files = standardFiles();
  const std::string archive = makeArchive(folder.path(), files, commandFor(c));
  ASSERT_FALSE(archive.empty()) << commandFor(c);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a FILE*" : "from memory");
    ArchiveRead read = readArchive(archive, 1u << 20, fromFile);
    ASSERT_TRUE(read.complete) << read.problem.text;
    expectListing(read, files);
    expectMembers(read, files, c.unsupported);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, SevenZipWriters, testing::ValuesIn(writerCases),
                         [](const testing::TestParamInfo<WriterCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
