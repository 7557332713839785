// Every fixture archive cut at every length and with one byte inverted at
// every offset, given to the ZIP and RAR readers from memory and from a
// file: whatever the readers make of the damage, they must not crash, touch
// memory out of bounds or leak it (the sanitizer build runs this under ASan
// and LeakSanitizer), write past a member's buffer or leave a file open,
// and a file must come out exactly as the same bytes in memory do.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/rar_archive.h"
#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "archive/zip_test_fixture.h"
#include "support/program_runner.h"
#include "support/test_sources.h"

namespace fs = std::filesystem;

namespace {

// The largest member the program reads (the largest candidate image).
constexpr std::uint32_t largestMember = 148608;
constexpr unsigned char guard = 0xA5;

const std::string seedFolder = NUVO_SOURCE_DIR "/fuzz/seeds/";
const std::string sharedRarFolder = NUVO_SOURCE_DIR "/../shared/fixtures/rar/";

/// The files of a folder with this extension, sorted; none when it is absent.
std::vector<std::string> filesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> paths;
  std::error_code ignored;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
    if (it->path().extension() == extension) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

/// Calls damaged(bytes, position, what) for the archive cut to each length
/// below its own and with each byte inverted, at every `step`-th length and
/// offset; `position` is where the damage begins.
template <typename Damaged>
void forEachDamage(const std::string& name, const std::string& archive, std::size_t step, Damaged damaged) {
  for (std::size_t length = 0; length < archive.size(); length += step) {
    damaged(archive.substr(0, length), length, name + " cut to " + std::to_string(length) + " bytes");
  }
  for (std::size_t at = 0; at < archive.size(); at += step) {
    std::string bytes = archive;
    bytes[at] = static_cast<char>(~bytes[at]);
    damaged(bytes, at, name + " with byte " + std::to_string(at) + " inverted");
  }
}

/// Reads the damaged bytes from a source of `kind` with `read`, which gives
/// an account of what came out; from a file the account must be the one
/// the same bytes in memory give.
template <typename Read>
void readAlike(SourceKind kind, const std::string& bytes, const std::string& what, Read read) {
  TestSource damaged(kind, bytes);
  ASSERT_TRUE(damaged.ok()) << what;
  std::string account = read(damaged.source());
  if (kind == SourceKind::Memory) return;
  TestSource inMemory(SourceKind::Memory, bytes);
  EXPECT_EQ(account, read(inMemory.source())) << what << ": a file reads otherwise than memory";
}

std::string crcText(const unsigned char* data, std::size_t size) {
  return std::to_string(crc32(0, data, static_cast<uInt>(size)));
}

void noteZip(std::string* account, ZipStatus status, const ZipProblem& problem) {
  *account += std::to_string(static_cast<int>(status)) + (problem.message != nullptr ? problem.message : "") + ";";
}

// Lists the archive and reads every member of a size the program would read
// into a buffer of exactly that size, followed by guard bytes. The account:
// every call's status and message, and what each member read gave.
std::string readEveryZipMember(const ByteSource& source, const std::string& what) {
  std::string account;
  ZipArchive* archive = nullptr;
  ZipProblem problem;
  ZipStatus status = zipOpen(source, &archive, &problem);
  noteZip(&account, status, problem);
  if (archive == nullptr) return account;
  const ZipEntry* entry = nullptr;
  while ((status = zipNextEntry(archive, &entry, &problem)) == ZipStatus::Ok) {
    account += std::string(entry->name) + ":";
    if (entry->uncompressedSize > largestMember) continue;
    std::vector<unsigned char> buffer(entry->uncompressedSize + 64, guard);
    ZipStatus read = zipReadEntry(entry, archive, buffer.data(), &problem);
    noteZip(&account, read, problem);
    if (read == ZipStatus::Ok) account += crcText(buffer.data(), entry->uncompressedSize) + ";";
    if (std::any_of(buffer.begin() + entry->uncompressedSize, buffer.end(), [](unsigned char b) { return b != guard; }))
      ADD_FAILURE() << what << ": written past member " << entry->name;
  }
  noteZip(&account, status, problem);
  zipClose(archive);
  return account;
}

class ZipDamageTest : public ZipTest, public testing::WithParamInterface<SourceKind> {};

TEST_P(ZipDamageTest, CutAndFlippedArchivesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(seedFolder + "zip", ".zip");
  ASSERT_FALSE(fixtures.empty()) << "no ZIP archives in " << seedFolder << "zip";
  const std::size_t filesBefore = openFileCount();
  for (const std::string& fixture : fixtures) {
    forEachDamage(fs::path(fixture).filename().string(), readBytes(fixture), 1,
                  [&](const std::string& bytes, std::size_t, const std::string& what) {
                    readAlike(GetParam(), bytes, what,
                              [&](const ByteSource& source) { return readEveryZipMember(source, what); });
                  });
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "a damaged archive left a file open";
}

INSTANTIATE_TEST_SUITE_P(Sources, ZipDamageTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });

// Where each file block of an intact archive begins.
std::vector<std::uint64_t> fileBlockStarts(const std::string& bytes) {
  std::vector<std::uint64_t> starts;
  TestSource intact(SourceKind::Memory, bytes);
  RarArchive archive;
  if (!openRarArchive(&archive, intact.source())) return starts;
  while (readNextFileBlock(&archive)) starts.push_back(archive.blockStart);
  return starts;
}

// The first member that damage from this position on can change: the one
// whose block holds the position (all of them before the first block). The
// members before it read only bytes before it, so they come out as from the
// intact archive and need no extracting again.
std::size_t firstTouched(const std::vector<std::uint64_t>& starts, std::size_t position) {
  auto after = std::upper_bound(starts.begin(), starts.end(), std::uint64_t{position});
  return after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin() - 1);
}

// Lists the archive and extracts every member from `first` on with the
// program's size limit: a failure hands back nothing, a success no more than
// the member. The account: each member's name and what its extraction gave.
std::string extractRarMembers(const ByteSource& source, std::size_t first, const std::string& what) {
  std::string account;
  RarEntry* head = nullptr;
  int listed = rarListArchive(source, &head);
  int seen = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next, ++seen) {
    account += std::string(e->name) + ":";
    if (static_cast<std::size_t>(seen) < first) continue;
    unsigned char* data = nullptr;
    std::uint32_t delivered = 0;
    RarMemberStatus status = rarExtractMember(source, e->name, largestMember, &data, &delivered);
    bool ok = status == RarMemberStatus::Extracted;
    if (ok ? delivered > e->unpackedSize : (data != nullptr || delivered != 0))
      ADD_FAILURE() << what << ": member " << e->name << (ok ? " delivered too much" : " failed but gave data");
    account += std::to_string(static_cast<int>(status)) + "," + std::to_string(delivered) + ",";
    if (ok) account += crcText(data, delivered);
    account += ";";
    std::free(data);
  }
  EXPECT_EQ(seen, listed) << what;
  rarFreeList(head);
  return account;
}

// What extracting every member of an archive decodes, in bytes.
std::size_t decodedBytes(const std::string& bytes) {
  TestSource intact(SourceKind::Memory, bytes);
  RarEntry* head = nullptr;
  rarListArchive(intact.source(), &head);
  std::size_t total = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) total += std::min(e->unpackedSize, largestMember);
  rarFreeList(head);
  return total;
}

// Damages each archive at every position, or at a coarser step where that
// would decode more than `budget` bytes in all.
constexpr std::size_t noBudget = SIZE_MAX;

void damageRarArchives(SourceKind kind, const std::vector<std::string>& fixtures, std::size_t budget) {
  const std::size_t filesBefore = openFileCount();
  for (const std::string& fixture : fixtures) {
    const std::string bytes = readBytes(fixture);
    const std::vector<std::uint64_t> starts = fileBlockStarts(bytes);
    const std::size_t step = 1 + bytes.size() * decodedBytes(bytes) / budget;
    forEachDamage(fs::path(fixture).filename().string(), bytes, step,
                  [&](const std::string& damaged, std::size_t position, const std::string& what) {
                    std::size_t first = firstTouched(starts, position);
                    readAlike(kind, damaged, what,
                              [&](const ByteSource& source) { return extractRarMembers(source, first, what); });
                  });
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "a damaged archive left a file open";
}

class RarDamageTest : public testing::TestWithParam<SourceKind> {};

TEST_P(RarDamageTest, CutAndFlippedSeedArchivesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(seedFolder + "rar_extract", ".rar");
  ASSERT_FALSE(fixtures.empty()) << "no RAR archives in " << seedFolder << "rar_extract";
  damageRarArchives(GetParam(), fixtures, noBudget);
}

TEST_P(RarDamageTest, CutAndFlippedSharedFixturesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(sharedRarFolder, ".rar");
  if (fixtures.empty()) GTEST_SKIP() << "no RAR fixtures in " << sharedRarFolder;
  damageRarArchives(GetParam(), fixtures, std::size_t(4) << 20);  // some 20 to 300 variants of the large ones
}

INSTANTIATE_TEST_SUITE_P(Sources, RarDamageTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });

}  // namespace
