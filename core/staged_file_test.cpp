#include "core/staged_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"
#include "platform/test_scratch.h"

namespace fs = std::filesystem;

namespace {

// The start folder, the database's folder and HOME (where the POSIX build falls back
// to when the start folder cannot be written) in a fresh folder.
class StagedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    for (const char* folder : {"start", "prog", "home"}) fs::create_directories(scratch / folder);
    copyText(folders.start, sizeof folders.start, (scratch / "start").c_str());
    formatText(folders.database, sizeof folders.database, "%s%s", (scratch / "prog").c_str(), pathSeparator);
    setenv("HOME", (scratch / "home").c_str(), 1);
  }

  /// The path the program names a base name's real file by, as in messages.
  std::string outputPath(const char* baseName) const {
    char path[512];
    composeOutputPath(folders, baseName, false, path, sizeof path);
    return path;
  }

  TempFolder scratch;
  RunFolders folders;
};

// The file-size limit makes the write fail as a full disk would, on any
// machine and without root; it is set in a child so this process keeps none.
TEST_F(StagedFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  const struct {
    const char* baseName;
    std::string realFile;
  } cases[] = {
      {"Nuvo7800.db", scratch / "prog/Nuvo7800.db"},
      {"7800Have", scratch / "start/7800Have.txt"},
  };
  const std::string console = scratch / "console.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseName);
    putFile(c.realFile, "old contents");
    int result = runInChild([&] {
      if (std::freopen(console.c_str(), "w", stdout) == nullptr) return 3;
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit limit = {16384, 16384};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
      StagedFile staged;
      if (!openStagedFile(folders, c.baseName, "wb", &staged)) return 2;
      const std::string contents(65536, 'n');
      std::fwrite(contents.data(), 1, contents.size(), staged.file);
      bool committed = commitStagedFile(&staged);
      std::fflush(stdout);
      return committed ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "1: committed anyway, 2-4: could not set up";
    EXPECT_TRUE(fileText(c.realFile) == "old contents") << "the old file was replaced";
    EXPECT_FALSE(fs::exists(c.realFile + ".tmp"));
    EXPECT_EQ(fileText(console), "Cannot write " + outputPath(c.baseName) + ", keeping the old file\n");
  }
}

TEST_F(StagedFileTest, LeftoversOfAKilledRunAreClearedOrReused) {
  const std::string leftovers[] = {scratch / "start/7800Have.txt.tmp", scratch / "home/7800Have.txt.tmp",
                                   scratch / "prog/Nuvo7800.db.tmp"};
  for (const std::string& leftover : leftovers) putFile(leftover, "cut sh");
  discardStagedFiles(folders, "7800Have");
  discardStagedFiles(folders, "Nuvo7800.db");
  for (const std::string& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;

  // Staging over a leftover starts from nothing: none of its bytes remain.
  putFile(leftovers[0], "cut short by a kill, and longer than what follows");
  StagedFile staged;
  ASSERT_TRUE(openStagedFile(folders, "7800Have", "w", &staged));
  std::fputs("whole\n", staged.file);
  EXPECT_TRUE(commitStagedFile(&staged));
  EXPECT_EQ(fileText(scratch / "start/7800Have.txt"), "whole\n");
  EXPECT_FALSE(fs::exists(leftovers[0]));
}

// Several files committed together: the one that fails keeps its old file
// and says so, and takes none of the others down with it. (In a child: the
// console is a file there.)
TEST_F(StagedFileTest, FilesCommittedTogetherAnswerEachForItself) {
  putFile(scratch / "start/7800Miss.txt", "old miss");
  const std::string console = scratch / "console.txt";
  int answers = runInChild([&] {
    if (std::freopen(console.c_str(), "w", stdout) == nullptr) return 64;
    StagedFile miss, have, database, unopened;
    if (!openStagedFile(folders, "7800Miss", "w", &miss) || !openStagedFile(folders, "7800Have", "w", &have) ||
        !openStagedFile(folders, "Nuvo7800.db", "wb", &database)) {
      return 64;
    }
    for (StagedFile* file : {&miss, &have, &database}) std::fputs("new\n", file->file);
    fs::create_directories(have.finalPath);  // a folder cannot be replaced by a file
    std::vector<bool> committed = commitStagedFiles({&miss, &have, nullptr, &database, &unopened});
    std::fflush(stdout);
    int bits = 0;
    for (std::size_t i = 0; i < committed.size(); ++i) bits |= committed[i] ? 1 << i : 0;
    return bits;
  });
  EXPECT_EQ(answers, 0b01001) << "bit i: file i committed (64: could not set up)";
  EXPECT_EQ(fileText(scratch / "start/7800Miss.txt"), "new\n");
  EXPECT_EQ(fileText(scratch / "prog/Nuvo7800.db"), "new\n");
  EXPECT_TRUE(fs::is_directory(scratch / "start/7800Have.txt"));
  EXPECT_FALSE(fs::exists(scratch / "start/7800Have.txt.tmp"));
  EXPECT_EQ(fileText(console), "Cannot write " + outputPath("7800Have") + ", keeping the old file\n");
}

}  // namespace
