#include "move_posix.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "test_scratch.h"

namespace {

// A file system with neither RENAME_NOREPLACE nor hard links, as vfat and
// exFAT are through some drivers: the kernel refuses the flag, link() the
// call.
int refuseNoReplace(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
template <int error>
int refuseLinks(const char*, const char*) {
  errno = error;
  return -1;
}
MoveSystemCalls withoutNoReplaceOrLinks(int (*link)(const char*, const char*) = refuseLinks<EPERM>) {
  MoveSystemCalls calls = realMoveSystemCalls();
  calls.renameNoReplace = refuseNoReplace;
  calls.link = link;
  return calls;
}

// The ways a file can be moved without replacing: moveFile itself
// (RENAME_NOREPLACE on this machine), its fallbacks each on its own, and
// moveFile on a file system that offers neither RENAME_NOREPLACE nor hard
// links. All on one file system, so that every one is exercised here.
struct Strategy {
  const char* name;
  std::function<MoveResult(const std::string&, const std::string&)> move;
  MoveSystemCalls calls = realMoveSystemCalls();  // the file system the moves see
};

MoveResult moveFileAt(const std::string& a, const std::string& b) { return moveFile(a.c_str(), b.c_str()); }

const Strategy kStrategies[] = {
    {"rename", moveFileAt},
    {"link", [](const std::string& a, const std::string& b) { return moveByLink(a.c_str(), b.c_str()); }},
    {"placeholder", [](const std::string& a, const std::string& b) { return moveByPlaceholder(a.c_str(), b.c_str()); }},
    {"copy", [](const std::string& a, const std::string& b) { return moveByCopy(a.c_str(), b.c_str()); }},
    {"neither", moveFileAt, withoutNoReplaceOrLinks()},
};

void PrintTo(const Strategy& strategy, std::ostream* out) { *out << strategy.name; }

class MoveStrategyTest : public ::testing::TestWithParam<Strategy> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    moveSystemCalls = GetParam().calls;
  }
  void TearDown() override { moveSystemCalls = realMoveSystemCalls(); }
  MoveResult move(const std::string& from, const std::string& to) { return GetParam().move(from, to); }
  TempFolder dir_;
};

TEST_P(MoveStrategyTest, MovesDataAndRemovesSource) {
  putFile(dir_ / "a.a78", std::string(300000, 'x') + "end");  // more than one copy buffer
  EXPECT_EQ(move(dir_ / "a.a78", dir_ / "b.a78"), MoveResult::Moved);
  EXPECT_EQ(fileText(dir_ / "b.a78"), std::string(300000, 'x') + "end");
  EXPECT_EQ(fileText(dir_ / "a.a78"), "<missing>");
}

TEST_P(MoveStrategyTest, NeverReplacesAnythingAlreadyThere) {
  ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0755), 0);
  putFile(dir_ / "file", "old");
  for (const char* taken : {"file", "dangling", "folder"}) {
    putFile(dir_ / "src", "new");
    EXPECT_EQ(move(dir_ / "src", dir_ / taken), MoveResult::AlreadyExists) << taken;
    EXPECT_EQ(fileText(dir_ / "src"), "new") << taken;
  }
  EXPECT_EQ(fileText(dir_ / "file"), "old");
  char target[16] = {0};
  EXPECT_EQ(readlink((dir_ / "dangling").c_str(), target, sizeof target - 1), 7);
  EXPECT_STREQ(target, "nowhere");
}

TEST_P(MoveStrategyTest, MissingSourceOrTargetFolderFails) {
  EXPECT_EQ(move(dir_ / "missing", dir_ / "b"), MoveResult::Failed);
  EXPECT_EQ(fileText(dir_ / "b"), "<missing>");
  putFile(dir_ / "a", "a");
  EXPECT_EQ(move(dir_ / "a", dir_ / "nofolder/b"), MoveResult::Failed);
  EXPECT_EQ(fileText(dir_ / "a"), "a");
}

// Either folder read-only: the move is refused as access denied, and where
// the target was already written (link, copy) it is taken back.
TEST_P(MoveStrategyTest, ReadOnlyFolderIsAccessDeniedAndKeepsSource) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  for (const char* readOnly : {"to", "from"}) {
    SCOPED_TRACE(readOnly);
    for (const char* folder : {"from", "to"}) {
      ASSERT_EQ(mkdir((dir_ / folder).c_str(), 0777), 0);
      ASSERT_EQ(chmod((dir_ / folder).c_str(), 0777), 0);  // past the umask
    }
    putFile(dir_ / "from/a", "data");
    // Writable for all, so that protected_hardlinks lets "nobody" link it.
    ASSERT_EQ(chmod((dir_ / "from/a").c_str(), 0666), 0);
    ASSERT_EQ(chmod((dir_ / readOnly).c_str(), 0555), 0);
    const Strategy& strategy = GetParam();
    int result = runUnprivileged([&] { return static_cast<int>(strategy.move(dir_ / "from/a", dir_ / "to/a")); });
    if (result < 0) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(result, static_cast<int>(MoveResult::AccessDenied));
    EXPECT_EQ(fileText(dir_ / "from/a"), "data");
    EXPECT_EQ(fileText(dir_ / "to/a"), "<missing>");
    std::filesystem::permissions(dir_ / readOnly, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_ / "from");
    std::filesystem::remove_all(dir_ / "to");
  }
}

// Two moves onto one name at the same moment: exactly one wins, the other
// is told the name is taken, and both files still exist.
TEST_P(MoveStrategyTest, RaceOntoOneNameHasOneWinnerAndLosesNothing) {
  for (int round = 0; round < 100; ++round) {
    putFile(dir_ / "a", "A");
    putFile(dir_ / "b", "B");
    std::atomic<int> ready(0);
    MoveResult results[2];
    auto racer = [&](int i, const std::string& from) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      results[i] = move(from, dir_ / "target");
    };
    std::thread one(racer, 0, dir_ / "a"), two(racer, 1, dir_ / "b");
    one.join();
    two.join();
    int winner = results[0] == MoveResult::Moved ? 0 : 1;
    ASSERT_EQ(results[winner], MoveResult::Moved) << "round " << round;
    ASSERT_EQ(results[1 - winner], MoveResult::AlreadyExists) << "round " << round;
    ASSERT_EQ(fileText(dir_ / "target"), winner == 0 ? "A" : "B");
    ASSERT_EQ(fileText(dir_ / (winner == 0 ? "b" : "a")), winner == 0 ? "B" : "A");
    ASSERT_EQ(unlink((dir_ / "target").c_str()), 0);
    unlink((dir_ / "a").c_str());
    unlink((dir_ / "b").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(AllWays, MoveStrategyTest, ::testing::ValuesIn(kStrategies),
                         [](const ::testing::TestParamInfo<Strategy>& info) { return std::string(info.param.name); });

class MoveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  TempFolder dir_;
};

TEST_F(MoveFileTest, OwnNameSucceedsAndChangesNothing) {
  putFile(dir_ / "Game.a78", "data");
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0755), 0);
  ASSERT_EQ(link((dir_ / "Game.a78").c_str(), (dir_ / "sub/other").c_str()), 0);  // a second name elsewhere
  const std::string own = dir_ / "Game.a78";
  for (const std::string& to : {own, dir_ / "./Game.a78", dir_ / "sub/../Game.a78"}) {
    EXPECT_EQ(moveFile(own.c_str(), to.c_str()), MoveResult::Moved) << to;
    EXPECT_EQ(fileText(own), "data") << to;
  }
  EXPECT_EQ(fileText(dir_ / "sub/other"), "data");
}

// Two hard links of one file: the move leaves the target's name only, as a
// move onto a free name would.
TEST_F(MoveFileTest, OntoAnotherNameOfTheSameFileLeavesOnlyTheTarget) {
  putFile(dir_ / "game.a78", "data");
  ASSERT_EQ(link((dir_ / "game.a78").c_str(), (dir_ / "Game.a78").c_str()), 0);
  EXPECT_EQ(moveFile((dir_ / "game.a78").c_str(), (dir_ / "Game.a78").c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(dir_ / "game.a78"), "<missing>");
  EXPECT_EQ(fileText(dir_ / "Game.a78"), "data");
}

// Every link() failure that means "no hard links here" leads to the
// placeholder; the move is done and is never mistaken for a collision.
TEST_F(MoveFileTest, FileSystemWithoutHardLinksStillMoves) {
  for (auto link : {refuseLinks<EPERM>, refuseLinks<EOPNOTSUPP>, refuseLinks<ENOSYS>}) {
    moveSystemCalls = withoutNoReplaceOrLinks(link);
    putFile(dir_ / "a", "data");
    EXPECT_EQ(moveFile((dir_ / "a").c_str(), (dir_ / "b").c_str()), MoveResult::Moved);
    EXPECT_EQ(fileText(dir_ / "b"), "data");
    EXPECT_EQ(fileText(dir_ / "a"), "<missing>");
    ASSERT_EQ(unlink((dir_ / "b").c_str()), 0);
  }
  moveSystemCalls = realMoveSystemCalls();
}

// The entry of the path's folder whose name matches its last part without
// regard to case, as a case-insensitive file system finds it.
std::string foldedPath(const char* path) {
  std::string text(path);
  std::size_t slash = text.rfind('/');
  std::string folder = text.substr(0, slash + 1), name = text.substr(slash + 1);
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder)) {
    if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) return folder + entry.path().filename().string();
  }
  return text;
}
int foldingLstat(const char* path, struct stat* st) { return lstat(foldedPath(path).c_str(), st); }
int foldingRenameNoReplace(const char* from, const char* to) {
  struct stat st;
  if (lstat(foldedPath(to).c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return realMoveSystemCalls().renameNoReplace(from, to);
}

// A case-insensitive file system (vfat, exFAT, a casefolded ext4 folder)
// played on this one: a name spelled otherwise finds the file itself. A
// case-only rename must still change the name; another file of that name
// in any spelling is a collision.
TEST_F(MoveFileTest, CaseOnlyRenameOnACaseInsensitiveFileSystemChangesTheName) {
  moveSystemCalls = realMoveSystemCalls();
  moveSystemCalls.lstat = foldingLstat;
  moveSystemCalls.renameNoReplace = foldingRenameNoReplace;
  putFile(dir_ / "game.a78", "data");
  putFile(dir_ / "other.a78", "other");
  EXPECT_EQ(moveFile((dir_ / "game.a78").c_str(), (dir_ / "Game.A78").c_str()), MoveResult::Moved);
  EXPECT_EQ(moveFile((dir_ / "other.a78").c_str(), (dir_ / "GAME.a78").c_str()), MoveResult::AlreadyExists);
  EXPECT_EQ(moveFile((dir_ / "Game.A78").c_str(), (dir_ / "Game.A78").c_str()), MoveResult::Moved);
  moveSystemCalls = realMoveSystemCalls();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Game.A78", "other.a78"}));
  EXPECT_EQ(fileText(dir_ / "Game.A78"), "data");
}

// The same on a real casefolded ext4 folder, where the kernel allows it.
TEST_F(MoveFileTest, CaseOnlyRenameInACasefoldedExt4Folder) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a casefolded ext4 image needs root";
  std::string image = dir_ / "casefold.img", mount = dir_ / "mnt";
  ASSERT_EQ(mkdir(mount.c_str(), 0755), 0);
  std::string make = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -O casefold '" + image + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "mkfs.ext4 cannot make a casefold file system here";
  if (std::system(("mount -o loop '" + image + "' '" + mount + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this kernel cannot mount a casefolded ext4 (no CONFIG_UNICODE, or no loop devices)";
  std::string folder = mount + "/ci";
  bool ready = mkdir(folder.c_str(), 0755) == 0 && std::system(("chattr +F '" + folder + "' 2>/dev/null").c_str()) == 0;
  if (ready) {
    putFile(folder + "/game.a78", "data");
    EXPECT_EQ(moveFile((folder + "/game.a78").c_str(), (folder + "/Game.a78").c_str()), MoveResult::Moved);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Game.a78"});
  }
  std::system(("umount '" + mount + "'").c_str());
  if (!ready) GTEST_SKIP() << "chattr +F is refused on this file system";
}

// A "\" is a character of a POSIX name: such names move like any other,
// and a taken one is told apart from the source's own.
TEST_F(MoveFileTest, NamesWithBackslashesMoveAndAreNeverReplaced) {
  ASSERT_EQ(mkdir((dir_ / "7800Ren").c_str(), 0755), 0);
  putFile(dir_ / "a\\Game.a78", "data");
  putFile(dir_ / "b\\Game.a78", "other");
  std::string to = dir_ / "7800Ren/c:\\Known.a78";
  EXPECT_EQ(moveFile((dir_ / "a\\Game.a78").c_str(), to.c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(to), "data");
  EXPECT_EQ(moveFile((dir_ / "b\\Game.a78").c_str(), to.c_str()), MoveResult::AlreadyExists);
  EXPECT_EQ(fileText(to), "data");
  EXPECT_EQ(fileText(dir_ / "b\\Game.a78"), "other");
  EXPECT_EQ(moveFile(to.c_str(), to.c_str()), MoveResult::Moved);  // its own name
  EXPECT_EQ(fileText(to), "data");
}

// The names in a folder that are temporary copy names.
std::vector<std::string> unfinishedCopies(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (isUnfinishedCopyName(entry.path().filename().c_str())) found.push_back(entry.path().filename());
  }
  return found;
}

// An exFAT image mounted through FUSE, as USB sticks often are: the kernel
// refuses RENAME_NOREPLACE, link() fails with EPERM, and names have no case.
// Needs root, a loop device, mkfs.exfat and mount.exfat-fuse.
class ExfatMount {
 public:
  ExfatMount() {
    const char* failure = mount();
    if (failure != nullptr) reason_ = std::string("cannot mount exFAT through FUSE here: ") + failure;
  }
  ~ExfatMount() {
    if (mounted_) std::system(("umount '" + mount_ + "'").c_str());
    if (!device_.empty()) std::system(("losetup -d '" + device_ + "'").c_str());
  }
  bool ok() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  std::string operator/(const std::string& name) const { return mount_ + "/" + name; }

 private:
  // Null when mounted, else why not.
  const char* mount() {
    if (!scratch_.ok() || geteuid() != 0) return "needs root";
    std::string image = scratch_ / "exfat.img";
    mount_ = scratch_ / "mnt";
    std::string make = "truncate -s 8M '" + image + "' && mkfs.exfat '" + image + "' >/dev/null 2>&1";
    if (mkdir(mount_.c_str(), 0755) != 0 || std::system(make.c_str()) != 0) return "no mkfs.exfat";
    FILE* losetup = popen(("losetup --find --show '" + image + "' 2>/dev/null").c_str(), "r");
    char device[64] = {0};
    if (losetup == nullptr || std::fgets(device, sizeof device, losetup) == nullptr) device[0] = '\0';
    if (losetup != nullptr) pclose(losetup);
    device_ = std::string(device).substr(0, std::strcspn(device, "\n"));
    if (device_.empty()) return "no loop device";
    mounted_ = std::system(("mount.exfat-fuse '" + device_ + "' '" + mount_ + "' >/dev/null 2>&1").c_str()) == 0;
    return mounted_ ? nullptr : "mount.exfat-fuse missing or refused";
  }
  TempFolder scratch_;
  std::string mount_, device_, reason_;
  bool mounted_ = false;
};

TEST(RealFileSystemTest, ExfatThroughFuseMovesWithoutReplacing) {
  ExfatMount exfat;
  if (!exfat.ok()) GTEST_SKIP() << exfat.reason();
  putFile(exfat / "a", "A");
  EXPECT_EQ(moveFile((exfat / "a").c_str(), (exfat / "b").c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(exfat / "b"), "A");
  putFile(exfat / "a", "new");
  for (const char* taken : {"b", "B"}) {
    EXPECT_EQ(moveFile((exfat / "a").c_str(), (exfat / taken).c_str()), MoveResult::AlreadyExists) << taken;
  }
  EXPECT_EQ(fileText(exfat / "a"), "new");
  EXPECT_EQ(fileText(exfat / "b"), "A");
  putFile(exfat / "game.a78", "game");
  EXPECT_EQ(moveFile((exfat / "game.a78").c_str(), (exfat / "Game.a78").c_str()), MoveResult::Moved);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(exfat / "")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Game.a78", "a", "b"}));
}

// The folder sync that makes a placement durable before its source goes
// works there too (FUSE answers it even where the driver has no such call).
TEST(RealFileSystemTest, ExfatThroughFuseSyncsFolders) {
  ExfatMount exfat;
  if (!exfat.ok()) GTEST_SKIP() << exfat.reason();
  putFile(exfat / "staged", "A");
  ASSERT_EQ(moveFile((exfat / "staged").c_str(), (exfat / "placed").c_str()), MoveResult::Moved);
  EXPECT_EQ(makeFoldersDurable({exfat / ""}), std::vector<std::string>{""});
}

// /dev/shm (tmpfs) and the temporary folder are usually two file systems.
class CrossFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here_.ok());
    struct stat a, b;
    if (!there_.ok() || stat(here_.path().c_str(), &a) != 0 || stat(there_.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
      GTEST_SKIP() << "/dev/shm and " << here_.path() << " are not two file systems here";
  }
  TempFolder here_;
  TempFolder there_{"nuvo-test", "/dev/shm"};
};

TEST_F(CrossFileSystemTest, CopiesThenRemovesSourceKeepingModeAndTime) {
  putFile(here_ / "a", std::string(100000, 'q'));
  ASSERT_EQ(chmod((here_ / "a").c_str(), 0640), 0);
  const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (here_ / "a").c_str(), times, 0), 0);

  EXPECT_EQ(moveFile((here_ / "a").c_str(), (there_ / "b").c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(there_ / "b"), std::string(100000, 'q'));
  EXPECT_EQ(fileText(here_ / "a"), "<missing>");
  struct stat st;
  ASSERT_EQ(stat((there_ / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_TRUE(unfinishedCopies(there_.path()).empty());
}

TEST_F(CrossFileSystemTest, CollisionKeepsBothFilesAndCopiesNothing) {
  putFile(here_ / "a", "new");
  putFile(there_ / "b", "old");
  EXPECT_EQ(moveFile((here_ / "a").c_str(), (there_ / "b").c_str()), MoveResult::AlreadyExists);
  EXPECT_EQ(fileText(here_ / "a"), "new");
  EXPECT_EQ(fileText(there_ / "b"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(there_.path()), {}), 1);
}

TEST(MoveByCopyTest, FailedCopyRemovesPartialTargetAndKeepsSource) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  putFile(dir / "big", std::string(200000, 'z'));
  // A file size limit makes the copy's writes fail part-way.
  int result = runInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    return static_cast<int>(moveByCopy((dir / "big").c_str(), (dir / "copy").c_str()));
  });
  EXPECT_EQ(result, static_cast<int>(MoveResult::Failed));
  EXPECT_EQ(fileText(dir / "copy"), "<missing>");
  EXPECT_EQ(fileText(dir / "big"), std::string(200000, 'z'));
  EXPECT_TRUE(unfinishedCopies(dir.path()).empty());

  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);  // only files are copied
  EXPECT_EQ(moveByCopy((dir / "folder").c_str(), (dir / "other").c_str()), MoveResult::Failed);
  EXPECT_EQ(fileText(dir / "other"), "<missing>");
  ASSERT_EQ(symlink("big", (dir / "link").c_str()), 0);  // nor links
  EXPECT_EQ(moveByCopy((dir / "link").c_str(), (dir / "other").c_str()), MoveResult::Failed);
  EXPECT_EQ(fileText(dir / "other"), "<missing>");
}

// A run killed in the middle of a copy (here by the file size limit's
// signal) leaves nothing under the final name: only a temporary copy that
// is never an image name, and the whole source.
TEST(MoveByCopyTest, KilledMidCopyLeavesNoCutFileUnderTheFinalName) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  putFile(dir / "Game.a78", std::string(200000, 'z'));
  int result = runInChild([&] {
    const struct rlimit limit = {65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    return static_cast<int>(moveByCopy((dir / "Game.a78").c_str(), (dir / "Known.a78").c_str()));
  });
  EXPECT_EQ(result, -1) << "the copy was not killed";
  EXPECT_EQ(fileText(dir / "Known.a78"), "<missing>");
  EXPECT_EQ(fileText(dir / "Game.a78"), std::string(200000, 'z'));
  std::vector<std::string> leftovers = unfinishedCopies(dir.path());
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_EQ(leftovers[0].find(".a78"), std::string::npos);
}

TEST(UnfinishedCopyNameTest, OnlyTheCopyShapeIsTakenForOne) {
  EXPECT_TRUE(isUnfinishedCopyName("~Nuvo7800-copy-1234-0.part"));
  for (const char* name : {"~Nuvo7800-copy-.part", "~Nuvo7800-copy-12-0.part.a78", "~Nuvo7800-copy-1x-0.part",
                           "~Nuvo7800-copy-12-0.PART", "Nuvo7800-copy-1-2.part", "~nuvo7800-copy-1-2.part",
                           "~Nuvo7800-copy--.part", "game.a78"}) {
    EXPECT_FALSE(isUnfinishedCopyName(name)) << name;
  }
}

}  // namespace
