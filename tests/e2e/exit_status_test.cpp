// Exit statuses of runs: 0 when the run did its job, skipped files
// included; 1 when it could not do its job at all. (The command-line
// statuses, 2 and the help words' 0, are with the usage tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_fixtures.h"

namespace {

const std::string oneOwned = std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8", 12);

TEST(ExitStatus, SkippedFilesStillMeanSuccess) {
  TestTree tree;
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("damaged.a78"), makeA78Image(16512, senso2Crc).substr(0, 5000));
  writeFile(tree.work("homebrew.a78"), makeUnknownA78Image(16512, 7));
  writeFile(tree.work("broken.zip"), "PK\x03\x04 not really");
  RunResult r = tree.run({"list"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readBytes(tree.stateFile("Nuvo7800.db")), oneOwned);
}

TEST(ExitStatus, RunsThatCannotDoTheirJobFail) {
  const struct {
    const char* what;
    const char* mode;
    std::string blocker;  // a folder below work made where a file must go, or a file where a folder must go
    bool blockerIsFolder;
    const char* message;
  } cases[] = {
      {"a file where the rename folder must be", "rename", "7800Ren", false, "Error creating dir: '7800Ren'\n"},
      {"folders where the Have list must be and where it falls back to", "list", "7800Have.txt/keep", true,
       "Cannot write "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Windows build falls back to the root of drive C.
    if (c.blockerIsFolder && underRunner()) continue;
    TestTree tree;
    writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
    if (c.blockerIsFolder) {
      makeFolder(tree.work(c.blocker));
      makeFolder(tree.home(c.blocker));
    } else {
      writeFile(tree.work(c.blocker), "in the way\n");
    }
    RunResult r = tree.run({c.mode});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

TEST(ExitStatus, DatabaseThatCannotBeWrittenFailsAndTheHaveListStays) {
  if (underRunner()) GTEST_SKIP() << "NUVO7800_HOME is for POSIX; Windows keeps the database beside the program";
  TestTree tree;
  writeFile(tree.root() + "/plain-file", "not a folder\n");
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  RunSetup setup;
  setup.environment = {"NUVO7800_HOME=" + tree.root() + "/plain-file/state"};
  RunResult r = tree.run({"list"}, setup);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Cannot write " + tree.root() + "/plain-file/state/Nuvo7800.db, keeping the old file\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find(colorSelector), std::string::npos);
}

// Without a current folder every relative path would be taken from wherever
// the system put the process: the run stops before it touches anything.
TEST(ExitStatus, NoCurrentFolderStopsTheRunBeforeItTouchesAnything) {
  if (underRunner()) GTEST_SKIP() << "wine starts a program whose folder is gone in C:\\windows, and cannot start "
                                     "one in a folder whose path is too long";
  std::string deep;
  for (int i = 0; i < 6; ++i) deep += std::string(100, 'd') + "/";  // getcwd needs more than 500 bytes
  const struct {
    const char* what;
    std::string folder;
    const char* beforeStart;
  } cases[] = {
      {"removed before the start", "work/gone", "rmdir \"$PWD\""},
      {"path too long", "work/" + deep, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree tree;
    std::string folder = tree.root() + "/" + c.folder;
    makeFolder(folder);
    // An image to leave alone where the folder stays; a removed one is empty.
    if (c.beforeStart[0] == '\0') writeFile(folder + "mine.a78", makeA78Image(16512, colorSelectorCrc));
    std::vector<std::string> expected = tree.listing("");
    if (c.beforeStart[0] != '\0') expected.erase(std::find(expected.begin(), expected.end(), c.folder + "/"));
    RunSetup setup;
    setup.folder = c.folder;
    setup.beforeStart = c.beforeStart;
    RunResult r = tree.run({"rename", "logmsgs"}, setup);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Cannot get the current folder (removed, or its path is too long): nothing done\n");
    EXPECT_EQ(tree.listing(""), expected);
  }
}

// A full disk (a file-size limit plays one) keeps every list that cannot
// be written whole as it was, says so, and fails the run; a log that is
// appended to says so too.
TEST(ExitStatus, AFullDiskKeepsTheOldListsAndSaysSo) {
  if (underRunner()) GTEST_SKIP() << "wine cannot start under a file-size limit";
  TestTree tree;
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  ASSERT_EQ(tree.run({"list"}).exitCode, 0);
  std::string miss = readFile(tree.work("7800Miss.txt"));
  for (int i = 0; i < 60; ++i) writeFile(tree.work("u" + std::to_string(i) + ".a78"), makeUnknownA78Image(16512, i));
  RunSetup full;
  // 4 blocks of 512 bytes: more than the Have list, less than the Miss list
  // and the scan log; the signal that would end the program is ignored, so
  // that the writes fail as on a full disk.
  full.beforeStart = "trap '' XFSZ; ulimit -f 4";
  RunResult r = tree.run({"list"}, full);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Cannot write " + tree.work("7800Miss.txt") + ", keeping the old file\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), miss);
  full.beforeStart = "trap '' XFSZ; ulimit -f 1";
  r = tree.run({"scan"}, full);
  EXPECT_NE(r.out.find("Cannot write " + tree.work("7800Scan.txt") + ": "), std::string::npos) << r.out;
}

// A move the system refuses for another reason than a taken name says which
// file and why, leaves the file, does not count it and fails the run.
TEST(ExitStatus, AFailedMoveSaysWhyAndIsNotCounted) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n*C:Sub\n");
  writeFile(tree.work("7800Ren/Sub"), "a file where a folder must be\n");
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"rename", "dirs"});
  EXPECT_EQ(r.exitCode, 1);
  std::string target = withSeparators("7800Ren\\Sub\\") + colorSelector + ".a78";
  EXPECT_NE(r.out.find("Cannot move a.a78 to " + target + ": "), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("a.a78")));
  EXPECT_NE(r.out.find("You are missing 130 of 130"), std::string::npos) << r.out;
}

}  // namespace
