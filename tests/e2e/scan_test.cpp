// Scan runs over small generated trees: the scan log, the console messages
// and that nothing else is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e_fixtures.h"

extern char** environ;

namespace {

const std::uint32_t unknownCrc = a78DataCrc(makeUnknownA78Image(32896, 7));

// A start folder with a known image, an unknown one and rejected files.
void writeMixedFolder(const TestTree& tree) {
  writeFile(tree.work("a_known.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("b_unknown.A78"), makeUnknownA78Image(32896, 7));
  std::string badHeader = makeA78Image(16512, senso2Crc);
  badHeader[1] = 'a';  // "aTARI7800"
  writeFile(tree.work("c_header.a78"), badHeader);
  writeFile(tree.work("d_short.a78"), std::string(8319, 'x'));
  writeFile(tree.work("e_between.a78"), makeA78Image(148608, senso2Crc));
  writeFile(tree.work("notes.txt"), "not an image");
}

TEST(Scan, LogsEveryImageAndReportsRejects) {
  TestTree tree;
  writeMixedFolder(tree);
  RunResult r = tree.run({"scan"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.a78\n") +
            "NOT in Atari 7800 Format --> c_header.a78\n"
            "Unrecognized image size in d_short.a78\n"
            "NOT in Atari 7800 Format --> e_between.a78\n");
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")),
            scanLine(colorSelectorCrc, "a_known") + scanLine(unknownCrc, "b_unknown"));
  std::vector<std::string> expected = {"7800Scan.txt", "a_known.a78", "b_unknown.A78", "c_header.a78",
                                       "d_short.a78", "e_between.a78", "notes.txt"};
  EXPECT_EQ(tree.listing(), expected);  // nothing else written, nothing moved
}

TEST(Scan, ScannewLogsOnlyUnknownUnlessDeepAndRunsAppend) {
  TestTree tree;
  writeMixedFolder(tree);
  tree.run({"scannew"});
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(unknownCrc, "b_unknown"));
  tree.run({"scannew", "deep"});
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(unknownCrc, "b_unknown") +
                                                      scanLine(colorSelectorCrc, "a_known") +
                                                      scanLine(unknownCrc, "b_unknown"));
}

TEST(Scan, SubFoldersOnlyWithTheDFormsSkippingHiddenMarkedAndLinked) {
  TestTree tree;
  writeFile(tree.work("top.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("sub%s/in_sub.a78"), makeA78Image(16512, senso2Crc));
  writeFile(tree.work("sub%s/deeper/in_deeper.a78"), makeA78Image(16512, senso3Crc));
  writeFile(tree.work(".hidden/in_hidden.a78"), makeA78Image(16512, senso3Crc));
  writeFile(tree.work("marked/_noscan.Nuvo"), "");
  writeFile(tree.work("marked/in_marked.a78"), makeA78Image(16512, senso3Crc));
  writeFile(tree.work("marked7800/_noscan.Nuvo7800"), "");
  if (!underRunner()) std::filesystem::create_directory_symlink("..", tree.work("sub%s/loop"));

  tree.run({"scan"});
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(colorSelectorCrc, "top"));

  std::filesystem::remove(tree.work("7800Scan.txt"));
  RunResult r = tree.run({"scand"});
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.a78\n"
                           "Scanning .\\marked\\*.a78\n"
                           "Skipping .\\marked (noscan file found)\n"
                           "Scanning .\\marked7800\\*.a78\n"
                           "Skipping .\\marked7800 (noscan file found)\n"
                           "Scanning .\\sub%s\\*.a78\n"
                           "Scanning .\\deeper\\*.a78\n"));
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")),
            scanLine(senso3Crc, "in_deeper") + scanLine(senso2Crc, "in_sub") + scanLine(colorSelectorCrc, "top"));
}

// A FIFO, a socket or a device named like an image is neither read nor
// waited on: reading a FIFO nobody writes to would never end.
TEST(Scan, FifosNamedLikeImagesAreLeftAlone) {
  if (underRunner()) GTEST_SKIP() << "no FIFOs in Windows folders";
  TestTree tree;
  ASSERT_EQ(mkfifo(tree.work("pipe.a78").c_str(), 0600), 0);
  writeFile(tree.work("top.a78"), makeA78Image(16512, colorSelectorCrc));
  RunSetup setup;
  setup.inputStaysOpen = true;  // brings the time limit
  setup.timeLimitSeconds = 30;
  RunResult r = tree.run({"scan"}, setup);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(colorSelectorCrc, "top"));
}

// A chain of `levels` folders named "d" below `top`, with `file` at the
// bottom. Made folder by folder through descriptors: the whole path soon
// outgrows what path-based calls accept.
void makeDeepChain(const std::string& top, int levels, const std::string& fileName, const std::string& bytes) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < levels && fd >= 0; ++i) {
    mkdirat(fd, "d", 0755);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  int out = openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  ASSERT_EQ(write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(out);
  close(fd);
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Deep trees are walked to the bottom: 2,000 levels natively (past the
// path length the system reports and past what 4 KB of stack per level
// allows), and under Windows as many one-letter levels as its 260-character
// paths allow.
TEST(Scan, DeepTreesAreWalkedToTheBottom) {
  TestTree tree;
  // Windows sees the work folder as "Z:" + its path; "\d" per level, then
  // "\deep.a78" must stay within 259 characters.
  int levels = underRunner() ? static_cast<int>((259 - 2 - tree.work().size() - 9) / 2) : 2000;
  makeDeepChain(tree.work(), levels, "deep.a78", makeA78Image(16512, senso2Crc));
  RunResult r = tree.run({"scand"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(countOf(r.out, withSeparators("Scanning .\\d\\*.a78\n")), static_cast<std::size_t>(levels));
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(senso2Crc, "deep"));
  // GNU rm goes down by descriptors too; the tree's own clean-up would not.
  std::system(("rm -rf '" + tree.work("d") + "'").c_str());
}

// A sub-folder moved away while the walk is inside it: ".." then leads to
// its new parent, which the walk notices; it goes back the long way from
// the start folder and walks on. The walk is held inside the folder by a
// FIFO named like a no-scan marker, which the program opens to see whether
// it is there, and which blocks until the test opens it for writing.
TEST(Scan, FolderMovedDuringTheWalkIsLeftTheLongWay) {
  if (underRunner()) GTEST_SKIP() << "holds the native program on a FIFO";
  TestTree tree;
  makeFolder(tree.work("a"));
  ASSERT_EQ(mkfifo(tree.work("a/_noscan.Nuvo").c_str(), 0644), 0);
  writeFile(tree.work("z/late.a78"), makeA78Image(16512, senso2Crc));
  std::string command = "cd '" + tree.work() + "' && exec '" + tree.bin("nuvo7800") + "' scand >/dev/null 2>&1 </dev/null";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Inside "a" (and so held at the FIFO) once its current folder is "a".
  std::string cwd = "/proc/" + std::to_string(pid) + "/cwd", inside;
  for (int spin = 0; spin < 20000 && inside != tree.work("a"); ++spin) {
    std::this_thread::sleep_for(std::chrono::microseconds(250));
    std::error_code ignored;
    inside = std::filesystem::read_symlink(cwd, ignored).string();
  }
  EXPECT_EQ(inside, tree.work("a"));
  std::filesystem::rename(tree.work("a"), tree.root() + "/moved");
  int fifo = open((tree.root() + "/moved/_noscan.Nuvo").c_str(), O_WRONLY);  // lets the program go on
  if (fifo >= 0) close(fifo);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(senso2Crc, "late"));
}

// A temporary copy left by a move across file systems that was stopped is
// never taken for an image, even when every name is an image name (EXT=
// empty). Where moves stage their copies (the rename and duplicates
// folders) it is removed, since its source still exists; a file of that
// shape anywhere else is someone else's and stays.
TEST(Scan, UnfinishedCopiesAreRemovedWhereTheyAreStagedAndNeverScanned) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=\n");
  std::string leftover = "~Nuvo7800-copy-4711-0.part";
  for (const char* folder : {"", "sub/", "7800Ren/", "7800Ren/Sub/", "7800Dupes/"}) {
    writeFile(tree.work(folder + leftover), makeA78Image(16512, senso2Crc));
  }
  writeFile(tree.work("game.bin"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"scand"});
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.\n"
                           "Scanning .\\7800Dupes\\*.\n") +
                "Removed unfinished copy " + leftover + "\n" +
                withSeparators("Scanning .\\7800Ren\\*.\nScanning .\\Sub\\*.\n") +
                "Removed unfinished copy " + leftover + "\n" + "Removed unfinished copy " + leftover + "\n" +
                withSeparators("Scanning .\\sub\\*.\n"));
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(colorSelectorCrc, "game"));
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"7800Dupes/", "7800Ren/", "7800Ren/Sub/", "7800Scan.txt",
                                                      "game.bin", "sub/", "sub/" + leftover, leftover}));
}

TEST(Scan, GzipFilesAreIdentifiedUnderTheirOwnNames) {
  TestTree tree;
  std::string image = makeA78Image(32896, senso2Crc);
  std::string gz = gzipBytes(image);
  writeFile(tree.work("a_good.a78.gz"), gz);
  std::string notGzip = gz;
  notGzip[0] = 0x1e;
  writeFile(tree.work("b_magic.gz"), notGzip);
  std::string zeroSize = gz;
  zeroSize.replace(zeroSize.size() - 4, 4, std::string(4, '\0'));
  writeFile(tree.work("c_zero.gz"), zeroSize);
  writeFile(tree.work("d_huge.gz"), gzipBytes(std::string(200000, 'x')));
  writeFile(tree.work("e_small.gz"), gzipBytes(std::string(4000, 'x')));
  writeFile(tree.work("f_cut.gz"), gz.substr(0, gz.size() / 2) + gz.substr(gz.size() - 8));
  std::string garbage = gz;
  for (std::size_t i = 20; i < garbage.size() - 8; ++i) garbage[i] = static_cast<char>(i * 7);
  writeFile(tree.work("g_garbage.gz"), garbage);
  writeFile(tree.work("h_tiny.gz"), "\x1f\x8b\x08");

  RunResult r = tree.run({"scan"});
  EXPECT_EQ(r.exitCode, 0);
  std::string out = afterPreamble(r.out);
  EXPECT_NE(out.find("b_magic.gz is not a GZ file\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error reading c_zero.gz ... skipping\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("d_huge"), std::string::npos) << out;
  EXPECT_NE(out.find("Unrecognized image size in e_small.gz\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error reading h_tiny.gz ... skipping\n"), std::string::npos) << out;
  std::string log = readFile(tree.work("7800Scan.txt"));
  EXPECT_EQ(log.substr(0, scanLine(senso2Crc, "a_good.a78").size()), scanLine(senso2Crc, "a_good.a78"));
  // The cut and the damaged stream never pass as the real image.
  EXPECT_EQ(log.find("25325142 f_cut"), std::string::npos) << log;
  EXPECT_EQ(log.find("25325142 g_garbage"), std::string::npos) << log;
}

TEST(Scan, MultipartSetsAreJoinedInScanRuns) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=.1.078\n");
  std::string image = makeA78Image(16512, colorSelectorCrc);
  // First part: the header and 8192 data bytes; the second part carries a
  // 512-byte copier header; the third ends in 40 stray bytes.
  writeFile(tree.work("Game.1"), image.substr(0, 8320));
  writeFile(tree.work("Game.2"), std::string(512, 'h') + image.substr(8320, 4096));
  writeFile(tree.work("Game.3"), image.substr(12416, 4096) + std::string(40, 's'));
  RunResult r = tree.run({"scan"});
  std::string out = afterPreamble(r.out);
  EXPECT_NE(out.find("Scanning Multipart file Game.2\nlen: 4608\nlen: 4136\n"), std::string::npos) << out;
  EXPECT_EQ(readBytes(tree.work("Game.smd")), image);
  EXPECT_NE(readFile(tree.work("7800Scan.txt")).find(scanLine(colorSelectorCrc, "Game")), std::string::npos);
  // Without further parts there is nothing to join and no file.
  std::filesystem::remove(tree.work("Game.smd"));
  std::filesystem::remove(tree.work("Game.2"));
  std::filesystem::remove(tree.work("Game.3"));
  tree.run({"scan"});
  EXPECT_FALSE(fileExists(tree.work("Game.smd")));
}

}  // namespace
