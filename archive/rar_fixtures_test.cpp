// The real archives of the shared fixture folder: every version-20 member
// must come out with its stored size and CRC-32; the other cases behave as
// the fixture notes describe.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/rar_reader.h"
#include "support/program_runner.h"
#include "support/test_sources.h"

namespace {

/// A fixture archive's bytes as a source of `kind` (empty when the file is
/// missing).
TestSource fixture(const char* name, SourceKind kind = SourceKind::Memory) {
  return TestSource(kind, readBytes(std::string(NUVO_SOURCE_DIR "/../shared/fixtures/rar/") + name));
}

bool fixturesPresent() {
  RarEntry* head = nullptr;
  int n = rarListArchive(fixture("libarchive_rar2_v20.rar").source(), &head);
  rarFreeList(head);
  return n > 0;
}

#define SKIP_WITHOUT_FIXTURES() \
  if (!fixturesPresent()) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar"

struct Extracted {
  bool ok = false;
  bool unsupported = false;
  std::uint32_t delivered = 0;
  std::uint32_t crc = 0;
};

Extracted extractMember(const ByteSource& source, const char* member) {
  Extracted result;
  unsigned char* data = nullptr;
  RarMemberStatus status = rarExtractMember(source, member, 0x7FFFFFFF, &data, &result.delivered);
  result.ok = status == RarMemberStatus::Extracted;
  result.unsupported = status == RarMemberStatus::UnsupportedVersion;
  if (data != nullptr) result.crc = crc32(0, data, result.delivered);
  std::free(data);
  return result;
}

// Every version-20 file member with data, except the ones named in skip,
// comes out with its stored size and CRC. Returns how many were checked.
int checkAllMembers(const char* file, const std::string& skip = "") {
  TestSource archive = fixture(file);
  RarEntry* head = nullptr;
  int listed = rarListArchive(archive.source(), &head);
  EXPECT_GT(listed, 0) << file;
  int checked = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) {
    if (e->unpackVersion != 20 || e->unpackedSize == 0 || skip == e->name) continue;
    Extracted x = extractMember(archive.source(), e->name);
    EXPECT_TRUE(x.ok) << file << ": " << e->name;
    EXPECT_EQ(x.delivered, e->unpackedSize) << file << ": " << e->name;
    EXPECT_EQ(x.crc, e->fileCrc) << file << ": " << e->name;
    ++checked;
  }
  rarFreeList(head);
  return checked;
}

TEST(RarFixtures, EveryVersion20MemberComesOutWithItsSizeAndCrc) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* file;
    int members;
  } cases[] = {
      {"libarchive_rar2_v20.rar", 1},
      {"libarchive_rar2_v20_multimember.rar", 2},
      {"sharpcompress_Rar2.rar", 3},
      {"zxtune_test_v2.rar", 7},
      {"zxtune_test_v2solid5.rar", 2},
      {"zxtune_mm.rar", 1},
      {"zxtune_AY.rar", 87},
      {"junrar_BoatModernEnglish-audio-text-unpack20.rar", 2},
      {"rarfile_rar202-comment-nopsw.rar", 2},
      {"rarfile_rar2-unix-owner.rar", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(checkAllMembers(c.file), c.members) << c.file;
}

TEST(RarFixtures, KnownCrcsOfSelectedMembers) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* file;
    const char* member;
    std::uint32_t size;
    std::uint32_t crc;
  } cases[] = {
      {"libarchive_rar2_v20.rar", "clam.exe", 544, 0xEF073CFD},
      {"zxtune_test_v2.rar", "pMM.bin", 16384, 0x10751ABA},  // 3-channel audio
      {"zxtune_test_v2solid5.rar", "p5_solid.bin", 16384, 0x10751ABA},
      {"zxtune_mm.rar", "1.M", 99072, 0xA12F1264},
      {"junrar_BoatModernEnglish-audio-text-unpack20.rar", "BoatModernEnglish.wav", 56464,
       0x82D2ED89},
      {"sharpcompress_Rar2.rar", "EXE/TEST.EXE", 45056, 0xCFB109C8},
      {"rarfile_rar202-comment-nopsw.rar", "FILE2.TXT", 7, 0x785FC3E3},
  };
  for (const auto& c : cases) {
    Extracted x = extractMember(fixture(c.file).source(), c.member);
    EXPECT_TRUE(x.ok) << c.member;
    EXPECT_EQ(x.delivered, c.size) << c.member;
    EXPECT_EQ(x.crc, c.crc) << c.member;
  }
}

TEST(RarFixtures, UnsupportedVersionsFailWithTheIndicator) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* file;
    const char* member;
  } cases[] = {
      {"sharpcompress_Rar15.rar", "TECT.TXT"},        // compressed version 15
      {"sharpcompress_Rar15.rar", "EXE\\TEST.EXE"},
      {"ssokolow_testfile.rar3.rar", "testfile.txt"},  // version 29
      {"rarfile_rar3-solid.rar", "stest2.txt"},        // solid, version 29 before it
  };
  for (const auto& c : cases) {
    Extracted x = extractMember(fixture(c.file).source(), c.member);
    EXPECT_FALSE(x.ok) << c.file << ": " << c.member;
    EXPECT_TRUE(x.unsupported) << c.file << ": " << c.member;
    EXPECT_EQ(x.delivered, 0u);
  }
}

TEST(RarFixtures, CutAndEncryptedMembersDeliverWhatIsThere) {
  SKIP_WITHOUT_FIXTURES();
  // First volume only: the packed data end long before the unpacked size.
  Extracted multi = extractMember(fixture("sharpcompress_Rar2.multi.rar").source(), "exe\\test.exe");
  EXPECT_TRUE(multi.ok);
  EXPECT_LT(multi.delivered, 45056u);
  // An encrypted stored member gives its packed bytes as they stand.
  Extracted secret = extractMember(fixture("junrar_rar20-password-stored.rar").source(), "SECRET.TXT");
  EXPECT_TRUE(secret.ok);
  EXPECT_EQ(secret.delivered, 87u);
  EXPECT_NE(secret.crc, 0x967E05A2u);
}

}  // namespace

// What a one-pass extraction handed over, by member position.
struct PassRecord {
  std::vector<Extracted> members;
};

bool wantsAll(void*, std::size_t) { return true; }

void record(void* context, std::size_t index, RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  auto* pass = static_cast<PassRecord*>(context);
  if (pass->members.size() <= index) pass->members.resize(index + 1);
  Extracted& x = pass->members[index];
  x.ok = status == RarMemberStatus::Extracted;
  x.unsupported = status == RarMemberStatus::UnsupportedVersion;
  x.delivered = delivered;
  if (data != nullptr) x.crc = crc32(0, data, delivered);
  std::free(data);
}

// The one pass must hand over, for every member, what extracting that member
// alone gives: the same success, version verdict, byte count and bytes. The
// pass reads from a file, the single extractions from memory. (Members whose
// names match an earlier member's are left out: extraction by name finds the
// earlier one.)
TEST(RarFixtures, OnePassGivesEveryMemberWhatExtractingItAloneGives) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"libarchive_rar2_v20.rar", "libarchive_rar2_v20_multimember.rar", "sharpcompress_Rar2.rar",
                           "sharpcompress_Rar2.multi.rar", "sharpcompress_Rar15.rar", "zxtune_test_v2.rar",
                           "zxtune_test_v2solid5.rar", "zxtune_mm.rar", "zxtune_AY.rar", "rarfile_rar3-solid.rar",
                           "junrar_BoatModernEnglish-audio-text-unpack20.rar", "rarfile_rar202-comment-nopsw.rar",
                           "rarfile_rar2-unix-owner.rar", "junrar_rar20-password-stored.rar"}) {
    TestSource inFile = fixture(file, SourceKind::File);
    TestSource inMemory = fixture(file);
    RarEntry* head = nullptr;
    int listed = rarListArchive(inMemory.source(), &head);
    PassRecord pass;
    RarMemberSink sink;
    sink.context = &pass;
    sink.wants = wantsAll;
    sink.take = record;
    rarExtractMembers(inFile.source(), static_cast<std::size_t>(listed), 0x7FFFFFFF, sink);
    ASSERT_EQ(pass.members.size(), static_cast<std::size_t>(listed)) << file;
    std::vector<std::string> seen;
    std::size_t index = 0;
    for (RarEntry* e = head; e != nullptr; e = e->next, ++index) {
      bool repeated = false;
      for (const std::string& name : seen) repeated = repeated || memberNamesMatch(name.c_str(), e->name);
      seen.push_back(e->name);
      if (repeated) continue;
      Extracted alone = extractMember(inMemory.source(), e->name);
      const Extracted& x = pass.members[index];
      EXPECT_EQ(x.ok, alone.ok) << file << ": " << e->name;
      EXPECT_EQ(x.unsupported, alone.unsupported) << file << ": " << e->name;
      EXPECT_EQ(x.delivered, alone.delivered) << file << ": " << e->name;
      EXPECT_EQ(x.crc, alone.crc) << file << ": " << e->name;
    }
    rarFreeList(head);
  }
}
