// Every fixture archive cut at every length and with one byte inverted at
// every offset: whatever the ZIP and RAR readers make of the damage, they
// must not crash, touch memory out of bounds or leak it (the sanitizer
// build runs this under ASan and LeakSanitizer), write past a member's
// buffer, or leave a file open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "support/rar_test_support.h"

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

// Rewrites the file in place and cuts it to its new length: emptying a file
// before rewriting it makes some file systems flush it to disk, which would
// make thousands of variants slow.
std::string writeTemp(const fs::path& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  bool written = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                 ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (fd >= 0) close(fd);
  EXPECT_TRUE(written) << path;
  return path.string();
}

// Lists the archive and reads every member of a size the program would read
// into a buffer of exactly that size, followed by guard bytes.
void readEveryZipMember(const std::string& path, const std::string& what) {
  ZipArchive* archive = nullptr;
  if (zipOpen(path.c_str(), &archive, nullptr) != ZipStatus::Ok) return;
  const ZipEntry* entry = nullptr;
  while (zipNextEntry(archive, &entry, nullptr) == ZipStatus::Ok) {
    if (entry->uncompressedSize > largestMember) continue;
    std::vector<unsigned char> buffer(entry->uncompressedSize + 64, guard);
    zipReadEntry(entry, archive, buffer.data(), nullptr);
    if (std::any_of(buffer.begin() + entry->uncompressedSize, buffer.end(), [](unsigned char b) { return b != guard; }))
      ADD_FAILURE() << what << ": written past member " << entry->name;
  }
  zipClose(archive);
}

TEST_F(ZipTest, CutAndFlippedArchivesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(seedFolder + "zip", ".zip");
  ASSERT_FALSE(fixtures.empty()) << "no ZIP archives in " << seedFolder << "zip";
  const std::size_t filesBefore = openFileCount();
  for (const std::string& fixture : fixtures) {
    forEachDamage(fs::path(fixture).filename().string(), readBytes(fixture), 1,
                  [&](const std::string& bytes, std::size_t, const std::string& what) {
                    readEveryZipMember(writeTemp(dir / "damaged.zip", bytes), what);
                  });
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "a damaged archive left a file open";
}

// Where each file block of an intact archive begins.
std::vector<std::uint64_t> fileBlockStarts(const std::string& path) {
  std::vector<std::uint64_t> starts;
  RarArchive archive;
  if (!openRarArchive(&archive, path.c_str())) return starts;
  while (readNextFileBlock(&archive)) starts.push_back(archive.blockStart);
  closeRarArchive(&archive);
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
// the member.
void extractRarMembers(const std::string& path, std::size_t first, const std::string& what) {
  RarEntry* head = nullptr;
  int listed = rarListArchive(path.c_str(), &head);
  int seen = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next, ++seen) {
    if (static_cast<std::size_t>(seen) < first) continue;
    unsigned char* data = nullptr;
    std::uint32_t delivered = 0;
    bool ok = rarExtractMember(path.c_str(), e->name, largestMember, &data, &delivered) == RarMemberStatus::Extracted;
    if (ok ? delivered > e->unpackedSize : (data != nullptr || delivered != 0))
      ADD_FAILURE() << what << ": member " << e->name << (ok ? " delivered too much" : " failed but gave data");
    std::free(data);
  }
  EXPECT_EQ(seen, listed) << what;
  rarFreeList(head);
}

// What extracting every member of an archive decodes, in bytes.
std::size_t decodedBytes(const std::string& path) {
  RarEntry* head = nullptr;
  rarListArchive(path.c_str(), &head);
  std::size_t total = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) total += std::min(e->unpackedSize, largestMember);
  rarFreeList(head);
  return total;
}

// Damages each archive at every position, or at a coarser step where that
// would decode more than `budget` bytes in all.
constexpr std::size_t noBudget = SIZE_MAX;

void damageRarArchives(const std::vector<std::string>& fixtures, std::size_t budget) {
  const std::string scratch = rartest::tempPath("damaged.rar");
  const std::size_t filesBefore = openFileCount();
  for (const std::string& fixture : fixtures) {
    const std::string bytes = readBytes(fixture);
    const std::vector<std::uint64_t> starts = fileBlockStarts(fixture);
    const std::size_t step = 1 + bytes.size() * decodedBytes(fixture) / budget;
    forEachDamage(fs::path(fixture).filename().string(), bytes, step,
                  [&](const std::string& damaged, std::size_t position, const std::string& what) {
                    extractRarMembers(writeTemp(scratch, damaged), firstTouched(starts, position), what);
                  });
  }
  EXPECT_EQ(openFileCount(), filesBefore) << "a damaged archive left a file open";
  fs::remove(scratch);
}

TEST(RarDamage, CutAndFlippedSeedArchivesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(seedFolder + "rar_extract", ".rar");
  ASSERT_FALSE(fixtures.empty()) << "no RAR archives in " << seedFolder << "rar_extract";
  damageRarArchives(fixtures, noBudget);
}

TEST(RarDamage, CutAndFlippedSharedFixturesAreReadSafely) {
  const std::vector<std::string> fixtures = filesIn(sharedRarFolder, ".rar");
  if (fixtures.empty()) GTEST_SKIP() << "no RAR fixtures in " << sharedRarFolder;
  damageRarArchives(fixtures, std::size_t(4) << 20);  // some 20 to 300 variants of the large ones
}

}  // namespace
