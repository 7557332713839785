// Damaged archives: each case damages the two-member base archive (or makes
// a broken one) and names the step that must fail, its status, and the
// problem it describes: the message for the ZIP error log and the kind of
// console hint. Every case must come out the same from memory and from a
// file.
#include <functional>

#include "archive/zip_reader.h"
#include "archive/zip_test_fixture.h"

namespace {

// Which call must fail for a case: zipOpen, zipNextEntry while listing, or zipReadEntry on a
// listed member.
enum class Stage { Open, List, Read };

// One damage case: damage edits a fresh copy of the base archive, using the Layout's offsets of
// its records, and the rest is what the failing step must return and describe.
struct Corruption {
  const char* what;
  std::function<void(std::string&, const Layout&)> damage;
  Stage stage;
  // failingStep calls zipNextEntry member + 1 times before reading, so 0 reads the first entry and
  // 1 the second; Open and List cases leave it 0.
  int member;  // the member read (Stage::Read)
  const char* message;
  ZipHint hint;
  ZipStatus status;
};

// Written into both size fields of an entry by the two "sizes of 4 GB" cases.
constexpr std::uint32_t all32 = 0xFFFFFFFF;

const std::vector<Corruption>& corruptions() {
  // Built once, on the first call; every case edits its own copy of the base, so no case sees
  // another's damage.
  static const std::vector<Corruption> table = {
      {"empty file", [](std::string& z, const Layout&) { z.clear(); },
       Stage::Open, 0, "Empty file", ZipHint::Corrupt, ZipStatus::Damaged},
      {"ten bytes", [](std::string& z, const Layout&) { z.resize(10); },
       Stage::Open, 0, "Reading ECD", ZipHint::Corrupt, ZipStatus::Damaged},
      {"no end signature", [](std::string& z, const Layout& at) { z[at.end] = 'Q'; },
       Stage::Open, 0, "Reading ECD", ZipHint::Corrupt, ZipStatus::Damaged},
      // A record can lie at most 65557 bytes before the end; further back is
      // not searched.
      {"end record far from the end", [](std::string& z, const Layout&) { z += std::string(140000, 'x'); },
       Stage::Open, 0, "Reading ECD", ZipHint::Corrupt, ZipStatus::Damaged},
      {"no entries", [](std::string& z, const Layout&) { z = makeZip({}); },
       Stage::Open, 0, "Cannot span disks", ZipHint::Format, ZipStatus::Unsupported},
      {"disk numbers differ", [](std::string& z, const Layout& at) { put16(z, at.end + 4, 1); },
       Stage::Open, 0, "Cannot span disks", ZipHint::Format, ZipStatus::Unsupported},
      {"entry counts differ", [](std::string& z, const Layout& at) { put16(z, at.end + 8, 1); },
       Stage::Open, 0, "Cannot span disks", ZipHint::Format, ZipStatus::Unsupported},
      {"directory offset past the end",
       [](std::string& z, const Layout& at) { put32(z, at.end + 16, static_cast<std::uint32_t>(z.size() + 1)); },
       Stage::Open, 0, "Seeking to central directory", ZipHint::Corrupt, ZipStatus::Damaged},
      {"directory of 2 GB", [](std::string& z, const Layout& at) { put32(z, at.end + 12, 0x7FFFFFFF); },
       Stage::Open, 0, "Reading central directory", ZipHint::Corrupt, ZipStatus::Damaged},
      {"directory one byte past the end",
       [](std::string& z, const Layout& at) {
         // The claimed directory size is the bytes from the first central entry to the file's end
         // plus one, so the directory would run exactly one byte past the file.
         put32(z, at.end + 12, static_cast<std::uint32_t>(z.size() - at.central0 + 1));
       },
       Stage::Open, 0, "Reading central directory", ZipHint::Corrupt, ZipStatus::Damaged},
      {"name length past the directory", [](std::string& z, const Layout& at) { put16(z, at.central0 + 28, 0xFFFF); },
       Stage::List, 0, "Invalid filename length in directory", ZipHint::Corrupt, ZipStatus::Damaged},
      {"directory shorter than a header", [](std::string& z, const Layout& at) { put32(z, at.end + 12, 40); },
       Stage::List, 0, "Invalid filename length in directory", ZipHint::Corrupt, ZipStatus::Damaged},
      {"stored sizes differ", [](std::string& z, const Layout& at) { put32(z, at.central1 + 24, 701); },
       Stage::Read, 1, "Wrong uncompressed size in store compression", ZipHint::Corrupt, ZipStatus::Damaged},
      {"version 4.5 needed", [](std::string& z, const Layout& at) { z[at.central0 + 6] = 45; },
       Stage::Read, 0, "Version too new", ZipHint::Format, ZipStatus::Unsupported},
      {"host needed is Unix", [](std::string& z, const Layout& at) { z[at.central0 + 7] = 3; },
       Stage::Read, 0, "OS not supported", ZipHint::Format, ZipStatus::Unsupported},
      {"member on disk 1", [](std::string& z, const Layout& at) { put16(z, at.central0 + 34, 1); },
       Stage::Read, 0, "Cannot span disks", ZipHint::Format, ZipStatus::Unsupported},
      {"method 12", [](std::string& z, const Layout& at) { put16(z, at.central0 + 10, 12); },
       Stage::Read, 0, "Compression method unsupported", ZipHint::Format, ZipStatus::Unsupported},
      {"local header past the end",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 42, static_cast<std::uint32_t>(z.size() + 100)); },
       Stage::Read, 0, "Reading header", ZipHint::Corrupt, ZipStatus::Unreadable},
      {"stored data past the end", [](std::string& z, const Layout& at) { put16(z, at.local1 + 28, 0xFFFF); },
       Stage::Read, 1, "Reading compressed data", ZipHint::Corrupt, ZipStatus::Unreadable},
      {"stored sizes of 4 GB",
       [](std::string& z, const Layout& at) {
         // A stored member that claims 0xFFFFFFFF bytes both ways must fail on reading its data as
         // Unreadable; readMember's cap keeps the buffer small.
         put32(z, at.central1 + 20, all32);
         put32(z, at.central1 + 24, all32);
       },
       Stage::Read, 1, "Reading compressed data", ZipHint::Corrupt, ZipStatus::Unreadable},
      {"deflated data past the end", [](std::string& z, const Layout& at) { put16(z, at.local0 + 28, 0xFFFF); },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"deflated stream cut short",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 20, get32(z, at.central0 + 20) - 10); },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"inflates beyond its stated size",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 24, 2999); },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"ends before its stated size",
       [](std::string& z, const Layout& at) { put32(z, at.central0 + 24, 3001); },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"deflated compressed size 0", [](std::string& z, const Layout& at) { put32(z, at.central0 + 20, 0); },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"deflated sizes of 4 GB",
       [](std::string& z, const Layout& at) {
         // The same claim on the deflated member must fail while inflating, as Damaged.
         put32(z, at.central0 + 20, all32);
         put32(z, at.central0 + 24, all32);
       },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
      {"deflate data garbage", [](std::string& z, const Layout& at) { z[at.local0 + 30 + 8] = '\xFF'; },
       Stage::Read, 0, "Inflating compressed data", ZipHint::Corrupt, ZipStatus::Damaged},
  };
  return table;
}

// Reads one member into a buffer of its stated size (capped: a 4 GB claim
// gets room for far more than the file holds) followed by guard bytes.
ZipStatus readMember(ZipArchive* archive, const ZipEntry* entry, std::size_t fileSize, ZipProblem* problem) {
  // The cap keeps a false size from asking for gigabytes: uncompressedSize 0xFFFFFFFF with a
  // 1000-byte file gives room 5096 and a buffer of 5160 bytes.
  const std::size_t room = std::min<std::size_t>(entry->uncompressedSize, fileSize + 4096);
  // The 64 bytes behind room are guard bytes, all 0xA5 before the read.
  std::vector<unsigned char> buffer(room + 64, 0xA5);
  ZipStatus status = zipReadEntry(entry, archive, buffer.data(), problem);
  // Checked whatever the status, so a failed read that wrote past room is still caught.
  for (std::size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "written past the member";
  return status;
}

// Goes through the archive to the failing step; its status and problem.
ZipStatus failingStep(const Corruption& c, const ByteSource& source, std::size_t fileSize, ZipProblem* problem) {
  ZipArchive* archive = nullptr;
  // For Open cases zipOpen must fail and leave the archive pointer null.
  ZipStatus status = zipOpen(source, &archive, problem);
  if (c.stage == Stage::Open) {
    EXPECT_EQ(archive, nullptr);
    return status;
  }
  if (archive == nullptr) {
    ADD_FAILURE() << "zipOpen failed";
    return status;
  }
  const ZipEntry* entry = nullptr;
  status = zipNextEntry(archive, &entry, problem);
  // The first call gives member 0; the loop steps on c.member more times and stops at the first
  // status that is not Ok, so a listing failure is returned unchanged.
  for (int i = 0; i < c.member && status == ZipStatus::Ok; ++i) status = zipNextEntry(archive, &entry, problem);
  // A failed entry must give no entry, and every later call must report End rather than try the
  // next record.
  if (c.stage == Stage::List) {
    EXPECT_EQ(entry, nullptr);
    const ZipEntry* again = nullptr;
    EXPECT_EQ(zipNextEntry(archive, &again, nullptr), ZipStatus::End) << "a failed entry ends the listing";
  } else if (status == ZipStatus::Ok) {
    // Reading happens only when the wanted member was listed; the problem is filled by this last
    // step.
    status = readMember(archive, entry, fileSize, problem);
  } else {
    ADD_FAILURE() << "member not listed";
  }
  // Reached on every path once zipOpen gave an archive, so each case closes what it opened.
  zipClose(archive);
  return status;
}

// Parameterized over SourceKind so every case runs once from memory and once from a file.
class ZipCorruptionTest : public ZipTest, public testing::WithParamInterface<SourceKind> {};

}  // namespace

TEST_P(ZipCorruptionTest, DamagedArchivesGiveTheirMessage) {
  const std::string base = baseZip();
  const Layout at(base);
  // Counted before any case so that, after the loop, a file left open by the reader on any path
  // shows as a difference.
  const std::size_t filesBefore = openFileCount();
  for (const Corruption& c : corruptions()) {
    SCOPED_TRACE(c.what);
    std::string zip = base;
    c.damage(zip, at);
    // Wraps the damaged bytes as the parameter's kind of source; ok() is asserted before use.
    TestSource bytes(GetParam(), zip);
    ASSERT_TRUE(bytes.ok());
    ZipProblem problem;
    // Stdout is captured around the whole failing step, so any text the reader prints fails the
    // case.
    testing::internal::CaptureStdout();
    EXPECT_EQ(failingStep(c, bytes.source(), zip.size(), &problem), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the reader writes nothing";
    // EXPECT_STREQ compares the message text, so the reader may return any pointer to the same
    // words.
    EXPECT_STREQ(problem.message, c.message);
    EXPECT_EQ(problem.hint, c.hint);
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "the reader opened a file";
}

// The name generator labels each instance with its source kind's name in the test output.
INSTANTIATE_TEST_SUITE_P(Sources, ZipCorruptionTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });
