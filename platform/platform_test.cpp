#include "platform.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "test_scratch.h"
#include "unfinished_copy.h"

namespace {

// Runs each test in a scratch folder that is the current folder, with HOME
// pointing into it; both are restored afterwards.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    const char* home = std::getenv("HOME");
    hadHome_ = home != nullptr;
    if (hadHome_) oldHome_ = home;
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(oldCwd_), 0);
    if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
    else unsetenv("HOME");
  }
  TempFolder scratch_;

 private:
  char oldCwd_[PATH_MAX];
  std::string oldHome_;
  bool hadHome_ = false;
};

std::map<std::string, DirEntry> byName(const std::vector<DirEntry>& entries) {
  std::map<std::string, DirEntry> map;
  for (const DirEntry& e : entries) map[e.name] = e;
  return map;
}

// "/" alone separates: a "\" is a character of a name, as the system sees
// it, so such names can be listed, found, opened and made.
TEST_F(PlatformTest, OnlySlashSeparatesAndBackslashNamesWork) {
  EXPECT_STREQ(pathSeparator, "/");
  EXPECT_TRUE(isPathSeparator('/'));
  EXPECT_FALSE(isPathSeparator('\\'));
  EXPECT_EQ(folderPartOf("a\\b/c\\d.a78"), "a\\b/");
  EXPECT_EQ(folderPartOf("a\\b.a78"), "");

  ASSERT_EQ(mkdir("x\\y", 0755), 0);
  putFile("x\\y/in\\side.a78", "ab");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder("./x\\y", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "in\\side.a78");
  DirEntry entry;
  ASSERT_TRUE(findEntry("x\\y/in\\side.a78", &entry));
  EXPECT_EQ(entry.name, "in\\side.a78");
  FILE* file = openFile("x\\y/in\\side.a78", "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(createFolderAt("x\\y/new\\folder"), FolderResult::Created);
  EXPECT_TRUE(findEntry("x\\y/new\\folder", &entry));
  EXPECT_TRUE(entry.isDirectory);
}

// The two fixed places (the fallback for text files and the collect folder)
// are in the home folder: $HOME when it is absolute, else the account's.
TEST_F(PlatformTest, FixedPlacesAreInTheHomeFolder) {
  const struct {
    const char* home;
    const char* fallback;
  } cases[] = {
      {"/home/user", "/home/user/"},
      {"/home/user//", "/home/user/"},  // trailing slashes do not double up
      {"/", "/"},
  };
  for (const auto& c : cases) {
    setenv("HOME", c.home, 1);
    EXPECT_EQ(textFallbackFolder(), c.fallback) << c.home;
    EXPECT_EQ(collectFolder(), std::string(c.fallback) + "temp/") << c.home;
  }
  const passwd* account = getpwuid(getuid());
  if (account == nullptr || account->pw_dir == nullptr || account->pw_dir[0] != '/') {
    GTEST_SKIP() << "this account has no home folder of its own";
  }
  std::string own = std::string(account->pw_dir) == "/" ? "/" : std::string(account->pw_dir) + "/";
  for (const char* home : {"", "relative/home"}) {  // a relative one would move with the walk
    setenv("HOME", home, 1);
    EXPECT_EQ(textFallbackFolder(), own) << home;
  }
  unsetenv("HOME");
  EXPECT_EQ(collectFolder(), own + "temp/");
}

TEST_F(PlatformTest, CurrentFolderFollowsPaths) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_TRUE(setCurrentFolder("./sub"));
  char buffer[PATH_MAX];
  ASSERT_TRUE(getCurrentFolder(buffer, sizeof buffer));
  char expected[PATH_MAX];
  ASSERT_NE(realpath((scratch_ / "sub").c_str(), expected), nullptr);
  EXPECT_STREQ(buffer, expected);

  char tiny[4];
  EXPECT_FALSE(getCurrentFolder(tiny, sizeof tiny));
  EXPECT_FALSE(setCurrentFolder("no-such-folder"));
  ASSERT_TRUE(getCurrentFolder(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, expected);  // a failed change leaves the folder alone
}

// The walk's way in and out: a bare name in, ".." out, and a mark that tells
// folders apart whatever their paths.
TEST_F(PlatformTest, EnterFolderAndMarksTellFoldersApart) {
  ASSERT_EQ(mkdir("a\\b", 0755), 0);  // a backslash is part of a POSIX name
  FolderMark top, inner, back;
  ASSERT_TRUE(markCurrentFolder(&top));
  ASSERT_TRUE(enterFolder("a\\b"));
  ASSERT_TRUE(markCurrentFolder(&inner));
  EXPECT_FALSE(inner == top);
  ASSERT_TRUE(enterFolder(".."));
  ASSERT_TRUE(markCurrentFolder(&back));
  EXPECT_TRUE(back == top);
  EXPECT_FALSE(enterFolder("missing"));
  EXPECT_FALSE(markCurrentFolder(nullptr));
}

TEST_F(PlatformTest, ExecutablePathIsTheRealPath) {
  char buffer[PATH_MAX];
  ASSERT_TRUE(getExecutablePath(buffer, sizeof buffer));
  char real[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
  EXPECT_STREQ(buffer, real);

  char tiny[4];
  EXPECT_FALSE(getExecutablePath(tiny, sizeof tiny));
}

TEST_F(PlatformTest, ListFolderReportsKindsSizesHiddenAndLinks) {
  putFile("game.a78", "12345");
  putFile(".hidden", "x");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir(".hiddensub", 0755), 0);
  ASSERT_EQ(symlink("game.a78", "filelink"), 0);
  ASSERT_EQ(symlink("sub", "dirlink"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  // Sizes are whole: a sparse file of 4 GiB + 7 bytes is not taken for 7.
  int fd = open("big.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (1LL << 32) + 7), 0);
  close(fd);

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(".", &entries));
  auto map = byName(entries);
  ASSERT_EQ(entries.size(), 8u);  // no "." or ".."
  // The listing tells links apart without following them; sizes come from
  // a search on the one name (the walk takes them from its open handle).
  const struct {
    const char* name;
    bool isDirectory, isHidden, isLink;
    std::uint64_t size;
  } expected[] = {
      {"game.a78", false, false, false, 5}, {".hidden", false, true, false, 1},
      {"sub", true, false, false, 0},       {".hiddensub", true, true, false, 0},
      {"filelink", false, false, true, 5},  {"dirlink", false, false, true, 0},
      {"dangling", false, false, true, 0},  {"big.bin", false, false, false, (1ULL << 32) + 7},
  };
  for (const auto& e : expected) {
    ASSERT_EQ(map.count(e.name), 1u) << e.name;
    const DirEntry& got = map[e.name];
    EXPECT_EQ(got.isDirectory, e.isDirectory) << e.name;
    EXPECT_EQ(got.isHidden, e.isHidden) << e.name;
    EXPECT_EQ(got.isLink, e.isLink) << e.name;
    DirEntry found;
    ASSERT_TRUE(findEntry(e.name, &found)) << e.name;
    if (!e.isDirectory && std::string(e.name) != "dirlink") {
      EXPECT_EQ(found.size, e.size) << e.name;
    }
  }
}

TEST_F(PlatformTest, ListFolderTakesPathsAndFailsOnMissing) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/inner.a78", "ab");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder("./sub", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inner.a78");

  EXPECT_FALSE(listFolder("no-such-folder", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(listFolder("sub/inner.a78", &entries));  // a file, not a folder
}

TEST_F(PlatformTest, ListFolderFailsOnUnreadableFolder) {
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/inner.a78", "ab");
  ASSERT_EQ(chmod("sub", 0), 0);
  int result = runUnprivileged([] {
    std::vector<DirEntry> entries(1);
    return listFolder("sub", &entries) ? 1 : entries.empty() ? 0 : 2;
  });
  if (result < 0) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
  EXPECT_EQ(result, 0) << "1: listed anyway, 2: entries left behind";
}

TEST_F(PlatformTest, FindEntryDescribesOneName) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/part.1", "abc");
  DirEntry entry;
  ASSERT_TRUE(findEntry("./sub/part.1", &entry));
  EXPECT_EQ(entry.name, "part.1");
  EXPECT_EQ(entry.size, 3u);
  EXPECT_FALSE(entry.isDirectory);
  for (const char* folder : {"sub", "sub/", "./sub//"}) {
    entry = DirEntry();
    ASSERT_TRUE(findEntry(folder, &entry)) << folder;
    EXPECT_TRUE(entry.isDirectory) << folder;
    EXPECT_EQ(entry.name, "sub") << folder;
  }
  EXPECT_FALSE(findEntry("sub/part.2", &entry));
}

TEST_F(PlatformTest, CreateFolderTellsAlreadyExistsApart) {
  EXPECT_EQ(createFolderAt("7800Ren"), FolderResult::Created);
  EXPECT_EQ(createFolderAt("7800Ren"), FolderResult::AlreadyExists);
  EXPECT_EQ(createFolderAt("./7800Ren/Sub/"), FolderResult::Created);
  putFile("plain", "x");
  EXPECT_EQ(createFolderAt("plain"), FolderResult::AlreadyExists);
  EXPECT_EQ(createFolderAt("missing/child"), FolderResult::Failed);  // no parents
  struct stat st;
  EXPECT_EQ(stat("7800Ren/Sub", &st), 0);
}

TEST_F(PlatformTest, FileOperationsTakePaths) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  FILE* file = openFile("./sub/new.txt", "w");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  EXPECT_TRUE(syncFile(file));
  std::fclose(file);
  EXPECT_FALSE(syncFile(nullptr));

  putFile("sub/old.txt", "old");
  EXPECT_TRUE(replaceFile("sub/new.txt", "sub/old.txt"));  // replaces, unlike moveFile
  EXPECT_EQ(fileText("sub/old.txt"), "new");
  EXPECT_EQ(fileText("sub/new.txt"), "<missing>");
  EXPECT_FALSE(replaceFile("sub/new.txt", "sub/old.txt"));

  EXPECT_TRUE(removeFile("sub/old.txt"));
  EXPECT_FALSE(removeFile("sub/old.txt"));
  EXPECT_FALSE(removeFile("sub"));  // files only
}

// Files on two volumes are made durable in one call; a path that is no
// file gets the system's reason, and the others are not held back by it.
TEST_F(PlatformTest, MakeFilesDurableAnswersForEachPath) {
  putFile("a.zip", "a");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/b.zip", "b");
  std::string other = "/dev/shm/nuvo-durable-" + std::to_string(getpid());
  bool twoVolumes = access("/dev/shm", W_OK) == 0;
  if (twoVolumes) putFile(other, "c");
  std::vector<std::string> paths = {"a.zip", "missing.zip", "sub/b.zip", "sub"};
  if (twoVolumes) paths.push_back(other);
  std::vector<std::string> reasons = makeFilesDurable(paths);
  ASSERT_EQ(reasons.size(), paths.size());
  EXPECT_EQ(reasons[0], "");
  EXPECT_EQ(reasons[1], std::strerror(ENOENT));
  EXPECT_EQ(reasons[2], "");
  EXPECT_EQ(reasons[3], std::strerror(EISDIR));
  if (twoVolumes) {
    EXPECT_EQ(reasons[4], "");
  }
  unlink(other.c_str());
  EXPECT_TRUE(makeFilesDurable({}).empty());
}

// A folder's names made durable, on the file systems a collection lives
// on (exFAT through FUSE: move_test.cpp); a folder that is not there is
// the one answered with the system's reason.
TEST_F(PlatformTest, MakeFoldersDurableAnswersForEachFolder) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  std::vector<std::string> folders = {"", "sub", "missing", "/dev/shm"};
  std::vector<std::string> reasons = makeFoldersDurable(folders);
  ASSERT_EQ(reasons.size(), folders.size());
  EXPECT_EQ(reasons[0], "");
  EXPECT_EQ(reasons[1], "");
  EXPECT_EQ(reasons[2], std::strerror(ENOENT));
  if (access("/dev/shm", R_OK) == 0) {
    EXPECT_EQ(reasons[3], "");
  }
  EXPECT_TRUE(makeFoldersDurable({}).empty());
}

// One holder at a time: a second process is refused and told who holds
// the lock; once let go, its file is gone and the lock is free again.
TEST_F(PlatformTest, RunLockHasOneHolderAndSaysWhich) {
  RunLock lock;
  std::string holder;
  ASSERT_EQ(lockRunFile("state.lock", "process 1, started in /here\n", &lock, &holder), LockResult::Locked);
  int refused = runInChild([] {
    RunLock second;
    std::string words;
    LockResult result = lockRunFile("state.lock", "second\n", &second, &words);
    return result == LockResult::Held && words == "process 1, started in /here" ? 0 : 1;
  });
  EXPECT_EQ(refused, 0);
  unlockRunFile(&lock);
  EXPECT_EQ(fileText("state.lock"), "<missing>");
  int taken = runInChild([] {
    RunLock second;
    std::string words;
    if (lockRunFile("state.lock", "second\n", &second, &words) != LockResult::Locked) return 1;
    unlockRunFile(&second);
    return 0;
  });
  EXPECT_EQ(taken, 0);
  // A lock left by a killed holder is no lock: only its file stays.
  putFile("state.lock", "process 99, started in /gone\n");
  ASSERT_EQ(lockRunFile("state.lock", "new\n", &lock, &holder), LockResult::Locked);
  EXPECT_EQ(fileText("state.lock"), "new\n");
  unlockRunFile(&lock);
  EXPECT_EQ(lockRunFile("no-such-folder/state.lock", "x", &lock, &holder), LockResult::Failed);
  EXPECT_EQ(holder, std::strerror(ENOENT));
}

// Only a regular file of 1 to `limit` bytes is mapped; a FIFO is refused
// without waiting for a writer, and a refusal leaves nothing mapped.
TEST_F(PlatformTest, MapFileMapsRegularFilesOnly) {
  putFile("dat.xml", "<datafile/>");
  MappedFile map;
  ASSERT_TRUE(mapFile("dat.xml", 11, &map));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.data), map.size), "<datafile/>");
  unmapFile(&map);
  EXPECT_EQ(map.data, nullptr);

  putFile("empty", "");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  for (const char* path : {"dat.xml", "empty", "folder", "fifo", "missing"}) {
    // dat.xml is one byte over this limit.
    EXPECT_FALSE(mapFile(path, 10, &map)) << path;
    EXPECT_EQ(map.data, nullptr) << path;
    EXPECT_EQ(map.size, 0u) << path;
  }
  unmapFile(&map);  // harmless when nothing is mapped
}

TEST_F(PlatformTest, InfoBoxClosesAtOnceAndPrintsNothing) {
  std::atomic<bool> open(true);
  unsigned long code = 12345;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startInfoBox("Nuvo7800 (V1.00)\n", "NuvoTools Info", &open, &code));
  int waited = 0;
  while (open.load() && waited < 5000) {
    sleepMilliseconds(5);
    waited += 5;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(open.load());
  EXPECT_EQ(code, 12345u);  // untouched on success
}

}  // namespace
