#include "platform.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "test_scratch.h"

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
  ScratchFolder scratch_;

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

TEST_F(PlatformTest, NativePathTurnsSeparatorsAndDrivesIntoHome) {
  setenv("HOME", "/home/user/", 1);  // a trailing slash must not double up
  const struct {
    const char* program;
    const char* native;
  } cases[] = {
      {"Game.a78", "Game.a78"},
      {".\\7800Ren\\Game.a78", "./7800Ren/Game.a78"},
      {"/already/native", "/already/native"},
      {"C:\\7800Have.txt", "/home/user/7800Have.txt"},
      {"h:\\temp\\Game.a78", "/home/user/temp/Game.a78"},
      {"C:\\", "/home/user/"},
      {"C:/x", "/home/user/x"},
      {"C:x", "C:x"},      // no separator after the colon: not a drive root
      {"1:\\x", "1:/x"},   // not a drive letter
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(nativePath(c.program), c.native) << c.program;

  setenv("HOME", "/", 1);
  EXPECT_EQ(nativePath("C:\\x"), "/x");
}

TEST_F(PlatformTest, CurrentFolderFollowsProgramPaths) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_TRUE(setCurrentFolder(".\\sub"));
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
  // Sizes are the low 32 bits: a sparse file of 4 GiB + 7 bytes reports 7.
  int fd = open("big.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (1LL << 32) + 7), 0);
  close(fd);

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(".", &entries));
  auto map = byName(entries);
  ASSERT_EQ(entries.size(), 8u);  // no "." or ".."
  const struct {
    const char* name;
    bool isDirectory, isHidden, isLink;
    std::uint32_t size;
  } expected[] = {
      {"game.a78", false, false, false, 5}, {".hidden", false, true, false, 1},
      {"sub", true, false, false, 0},       {".hiddensub", true, true, false, 0},
      {"filelink", false, false, true, 5},  {"dirlink", true, false, true, 0},
      {"dangling", false, false, true, 0},  {"big.bin", false, false, false, 7},
  };
  for (const auto& e : expected) {
    ASSERT_EQ(map.count(e.name), 1u) << e.name;
    const DirEntry& got = map[e.name];
    EXPECT_EQ(got.isDirectory, e.isDirectory) << e.name;
    EXPECT_EQ(got.isHidden, e.isHidden) << e.name;
    EXPECT_EQ(got.isLink, e.isLink) << e.name;
    EXPECT_EQ(got.size, e.size) << e.name;
  }
}

TEST_F(PlatformTest, ListFolderTakesProgramPathsAndFailsOnMissing) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/inner.a78", "ab");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(".\\sub", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inner.a78");

  EXPECT_FALSE(listFolder("no-such-folder", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(listFolder("sub\\inner.a78", &entries));  // a file, not a folder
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
  ASSERT_TRUE(findEntry(".\\sub\\part.1", &entry));
  EXPECT_EQ(entry.name, "part.1");
  EXPECT_EQ(entry.size, 3u);
  EXPECT_FALSE(entry.isDirectory);
  for (const char* folder : {"sub", "sub\\", ".\\sub\\\\", "sub/"}) {
    entry = DirEntry();
    ASSERT_TRUE(findEntry(folder, &entry)) << folder;
    EXPECT_TRUE(entry.isDirectory) << folder;
    EXPECT_EQ(entry.name, "sub") << folder;
  }
  EXPECT_FALSE(findEntry("sub\\part.2", &entry));
}

TEST_F(PlatformTest, CreateFolderTellsAlreadyExistsApart) {
  EXPECT_EQ(createFolderAt("7800Ren"), FolderResult::Created);
  EXPECT_EQ(createFolderAt("7800Ren"), FolderResult::AlreadyExists);
  EXPECT_EQ(createFolderAt(".\\7800Ren\\Sub\\"), FolderResult::Created);
  putFile("plain", "x");
  EXPECT_EQ(createFolderAt("plain"), FolderResult::AlreadyExists);
  EXPECT_EQ(createFolderAt("missing\\child"), FolderResult::Failed);  // no parents
  struct stat st;
  EXPECT_EQ(stat("7800Ren/Sub", &st), 0);

  setenv("HOME", scratch_.path().c_str(), 1);  // the collect folder's drive
  EXPECT_EQ(createFolderAt("h:\\temp"), FolderResult::Created);
  EXPECT_EQ(stat("temp", &st), 0);
}

TEST_F(PlatformTest, FileOperationsTakeProgramPaths) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  FILE* file = openFile(".\\sub\\new.txt", "w");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  EXPECT_TRUE(syncFile(file));
  std::fclose(file);
  EXPECT_FALSE(syncFile(nullptr));

  putFile("sub/old.txt", "old");
  EXPECT_TRUE(replaceFile("sub\\new.txt", "sub\\old.txt"));  // replaces, unlike moveFile
  EXPECT_EQ(fileText("sub/old.txt"), "new");
  EXPECT_EQ(fileText("sub/new.txt"), "<missing>");
  EXPECT_FALSE(replaceFile("sub\\new.txt", "sub\\old.txt"));

  EXPECT_TRUE(removeFile("sub\\old.txt"));
  EXPECT_FALSE(removeFile("sub\\old.txt"));
  EXPECT_FALSE(removeFile("sub"));  // files only

  setenv("HOME", scratch_.path().c_str(), 1);  // the "C:\" fallback
  file = openFile("C:\\7800Have.txt", "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(fileText("7800Have.txt"), "");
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
