// Nothing is ever lost: runs that cannot make a folder, names that do not
// fit, and a run killed in the middle of a large rename.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "e2e_fixtures.h"

namespace fs = std::filesystem;

namespace {

// A rename folder that cannot be made stops the run before it records
// anything: no list, no database, status 1.
TEST(Safety, RenameFolderThatIsAFileMovesNothing) {
  TestTree tree;
  writeFile(tree.work("7800Ren"), "I am a file");
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("b.a78"), makeA78Image(16512, senso2Crc));
  RunResult r = tree.run({"rename"});
  EXPECT_EQ(afterPreamble(r.out), withSeparators("Scanning .\\*.a78\nError creating dir: '7800Ren'\n") +
                                      "Cannot make the rename folder 7800Ren: a file of that name is in the way"
                                      " ... stopping the run\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"7800Ren", "a.a78", "b.a78"}));
  EXPECT_TRUE(fileExists(tree.work("a.a78")));
  EXPECT_TRUE(fileExists(tree.work("b.a78")));
  EXPECT_EQ(readFile(tree.work("7800Ren")), "I am a file");
}

TEST(Safety, TooLongNewNamesLeaveTheFileWhereItIs) {
  TestTree tree;
  std::string folder(240, 'f');
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n*C:" + folder + "\n");
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"rename", "dirs"});
  EXPECT_NE(r.out.find("Cannot rename a.a78: the new name is too long ... skipping\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("a.a78")));
}

// The duplicate path is the duplicates folder (two characters longer than
// the rename folder) and the file's own name in move runs: it may not fit
// where the target did. Names this long exceed Windows' path limit anyway.
TEST(Safety, TooLongDuplicateNameLeavesTheFileWhereItIs) {
  if (underRunner()) GTEST_SKIP() << "the test tree's paths exceed Windows' 260 characters";
  TestTree tree;
  std::string name = std::string(247, 'x') + ".a78";  // 7800Ren/ + 251 fits, 7800Dupes/ + 251 does not
  writeFile(tree.work("7800Ren/" + name), "taken");
  writeFile(tree.work(name), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"move"});
  // (The collision line itself is cut at the message length of 511.)
  EXPECT_NE(r.out.find(withSeparators("File 7800Ren\\") + name + " already exists"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cannot rename " + name + ": the new name is too long ... skipping\n"), std::string::npos)
      << r.out;
  EXPECT_TRUE(fileExists(tree.work(name)));
  EXPECT_EQ(readBytes(tree.work("7800Ren/" + name)), "taken");
  EXPECT_FALSE(fileExists(tree.work("7800Dupes")));
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find("You have 1 of 130"), std::string::npos);
}

// In place, a taken name parks the file under "{Nuvo}" plus the target:
// six characters more than a target that just fitted. With every name an
// image name (EXT= empty), a long extension makes such a target.
TEST(Safety, TooLongParkedNameLeavesTheFileWhereItIs) {
  if (underRunner()) GTEST_SKIP() << "the test tree's paths exceed Windows' 260 characters";
  TestTree tree;
  std::string extension = "." + std::string(223, 'e');  // .\ + 31 + 224 = 257 characters
  std::string taken = std::string(colorSelector) + extension;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=\n");
  writeFile(tree.work(taken), "taken");
  writeFile(tree.work("cs" + extension), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"inplace"});
  EXPECT_NE(r.out.find("Cannot rename cs" + extension + ": the new name is too long ... skipping\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fileExists(tree.work("cs" + extension)));
  EXPECT_EQ(readBytes(tree.work(taken)), "taken");
}

// Each try at the collect folder puts one more underscore in front of the
// name; the try whose path no longer fits ends the tries, where today's
// third name would be free.
TEST(Safety, TooLongCollectTargetLeavesTheFileWhereItIs) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  // The collect folder and "_" and the name fit 259 characters; with "__" not.
  std::string name = std::string(258 - tree.home("temp/").size() - 4, 'y') + ".a78";
  writeFile(tree.home("temp/" + name), "taken");
  writeFile(tree.home("temp/_" + name), "taken");
  writeFile(tree.work(name), makeUnknownA78Image(16512, 5));
  RunResult r = tree.run({"moveit"});
  EXPECT_NE(r.out.find("Cannot rename " + name + ": the new name is too long ... skipping\n"), std::string::npos)
      << r.out;
  // Only a move that happened is said: both names tried were taken.
  EXPECT_EQ(r.out.find("Moving [" + name + "]"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work(name)));
  EXPECT_FALSE(fileExists(tree.home("temp/__" + name)));
}

// A rename folder on another file system: the moves there are copies. A
// copy that runs out of room must leave nothing under the final name (a cut
// image there would send the intact original to the duplicates folder on
// the next run); one that fits arrives whole, and no temporary copy stays.
TEST(Safety, CopyToAnotherFileSystemNeverLeavesACutImage) {
  TestTree tree;
  makeFolder(tree.work("7800Ren"));
  std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + tree.work("7800Ren") + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  std::string big = makeA78Image(131200, colorSelectorCrc), small = makeA78Image(16512, senso2Crc);
  // Images are taken in name order: natively the big one goes first, and
  // the room its cut copy took must be free again for the small one. Wine
  // gives back the room of a removed file only when its server lets go of
  // it, which may be after the next copy: there the small one goes first.
  std::string bigName = "big.a78", smallName = underRunner() ? "a.a78" : "small.a78";
  writeFile(tree.work(bigName), big);
  writeFile(tree.work(smallName), small);
  tree.run({"rename"});
  std::vector<std::string> there = tree.listing("work/7800Ren");
  std::string arrived = readBytes(tree.work("7800Ren/" + std::string(senso2) + ".a78"));
  std::system(("umount '" + tree.work("7800Ren") + "'").c_str());
  EXPECT_EQ(there, std::vector<std::string>{std::string(senso2) + ".a78"});
  EXPECT_EQ(arrived, small);
  EXPECT_EQ(readBytes(tree.work(bigName)), big);
  EXPECT_FALSE(fileExists(tree.work(smallName)));
}

// A pattern folder that climbs out of the rename folder is refused, so the
// image goes to the rename folder itself and nothing lands outside the tree.
TEST(Safety, PatternFoldersStayInsideTheRenameFolder) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n*A-Z0-9:..\\..\\escaped\n");
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"rename", "dirs"});
  EXPECT_NE(r.out.find("Cannot interpret \"*A-Z0-9:..\\..\\escaped\n\"\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(tree.root() + "/escaped"));
  EXPECT_TRUE(fileExists(tree.work("7800Ren/" + std::string(colorSelector) + ".a78")));
}

// Where each image (by content) stands below the folder; lists, logs and
// a list cut short by the kill (*.tmp) are not images.
std::map<std::string, std::vector<std::string>> imagesByContent(const std::string& folder) {
  std::map<std::string, std::vector<std::string>> found;
  for (auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && extension != ".txt" && extension != ".tmp") {
      found[readBytes(entry.path().string())].push_back(entry.path().lexically_relative(folder).string());
    }
  }
  return found;
}

// The images that do not stand exactly once, with their places.
std::string misplaced(const std::map<std::string, std::vector<std::string>>& found,
                      const std::map<std::string, int>& expected) {
  std::string report;
  for (const auto& [bytes, places] : found) {
    if (expected.count(bytes) == 0 || places.size() != 1) {
      for (const std::string& place : places) report += place + " ";
      report += "| ";
    }
  }
  if (found.size() != expected.size()) report += "images found: " + std::to_string(found.size());
  return report;
}

// The program, started in the tree's work folder at the lowest priority, so
// that this process, which watches it, keeps up even on a busy machine.
pid_t startNiced(const TestTree& tree, const char* mode) {
  const std::string exe = tree.bin("nuvo7800"), work = tree.work();
  const char* argv[] = {exe.c_str(), mode, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    if (devNull < 0 || chdir(work.c_str()) != 0) _exit(127);
    for (int fd = 0; fd < 3; ++fd) dup2(devNull, fd);
    setpriority(PRIO_PROCESS, 0, 19);
    execv(argv[0], const_cast<char**>(argv));
    _exit(127);
  }
  return pid;
}

std::size_t filesIn(const std::string& folder) {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) ++count;
  return count;
}

// Kills the run with SIGKILL as soon as it has moved two files into the
// rename folder, unless it ends first; gives its wait status.
int killOnceMoving(const TestTree& tree, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (filesIn(tree.work("7800Ren")) < 2 && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

TEST(Safety, KilledInTheMiddleOfARenameEveryImageStillExistsOnce) {
  if (underRunner()) GTEST_SKIP() << "kills the native program only";
  const std::string oldDatabase("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8", 12);
  std::string late;
  // A kill that comes too late on a starved machine proves nothing; such an
  // attempt is repeated on a fresh tree.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    TestTree tree;
    // Many copies of few known images: each goes to the rename folder or the
    // duplicates folder under a numbered name, or stays when the numbers are
    // used up; enough of them that the kill lands among the moves.
    const std::uint32_t crcs[] = {colorSelectorCrc, senso2Crc, senso3Crc};
    std::map<std::string, int> before;
    for (int i = 0; i < 600; ++i) {
      std::string image = makeA78Image(8320, crcs[i % 3], i);  // each file its own bytes
      writeFile(tree.work("img" + std::to_string(1000 + i) + ".a78"), image);
      ++before[image];
    }
    writeFile(tree.bin("Nuvo7800.db"), oldDatabase);
    int status = killOnceMoving(tree, startNiced(tree, "rename"));
    // The kill cut the run short: the program died of it, still in the walk,
    // before the lists (which come after the walk) were written.
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    bool listsWritten = fileExists(tree.work("7800Miss.txt")) || fileExists(tree.work("7800Have.txt"));
    if (!killed || listsWritten) {
      late += "attempt " + std::to_string(attempt) + (killed ? ": killed after the walk; " : ": not killed; ");
      continue;
    }
    EXPECT_EQ(readBytes(tree.bin("Nuvo7800.db")), oldDatabase);
    EXPECT_EQ(misplaced(imagesByContent(tree.work()), before), "");
    // A second run finishes the job, still loses nothing and leaves no
    // temporary file.
    tree.run({"rename"});
    EXPECT_EQ(misplaced(imagesByContent(tree.work()), before), "");
    EXPECT_FALSE(fileExists(tree.work("7800Have.txt.tmp")));
    EXPECT_FALSE(fileExists(tree.bin("Nuvo7800.db.tmp")));
    return;
  }
  FAIL() << "no kill cut a run short: " << late;
}

// Files a run killed while staging the Have list, the database and the
// Dupes lists leaves behind go with the next run, even one that owns
// nothing and so writes none of them.
TEST(Safety, ARunThatOwnsNothingClearsWhatAKilledRunStaged) {
  TestTree tree;
  const std::string database = tree.stateFile("Nuvo7800.db");
  const std::string staged[] = {tree.work("7800Have.txt.tmp"), database + ".tmp", tree.work("7800DupesG.txt.tmp"),
                                tree.work("7800DupesL.txt.tmp")};
  for (const std::string& path : staged) writeFile(path, "cut short");
  tree.run({"list"});
  for (const std::string& path : staged) EXPECT_FALSE(fileExists(path)) << path;
  EXPECT_FALSE(fileExists(tree.work("7800Have.txt")));
  EXPECT_FALSE(fileExists(database));
}

// Mounts a small tmpfs over the program's folder, puts the program back and
// fills what is left; false (test skipped) where mounting is not allowed.
bool fillProgramFolder(const TestTree& tree, const std::string& oldDatabase) {
  std::string exe = readBytes(tree.bin("nuvo7800"));
  std::size_t kib = exe.size() / 1024 + 256;
  std::string command = "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs '" + tree.bin() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  writeFile(tree.bin("nuvo7800"), exe);
  if (readBytes(tree.bin("nuvo7800")) != exe) {
    std::system(("umount '" + tree.bin() + "'").c_str());
    return false;
  }
  fs::permissions(tree.bin("nuvo7800"), fs::perms::owner_all);
  writeFile(tree.bin("Nuvo7800.db"), oldDatabase);
  std::system(("dd if=/dev/zero of='" + tree.bin("filler") + "' bs=4k 2>/dev/null").c_str());
  return true;
}

TEST(Safety, FullDiskKeepsTheOldDatabase) {
  if (underRunner()) GTEST_SKIP() << "mounts a file system for the native program only";
  TestTree tree;
  std::string oldDatabase("NUVO\0\0\0\x0a\xd0\x15\x53\xff", 12);
  if (!fillProgramFolder(tree, oldDatabase)) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"list"});
  std::string database = readBytes(tree.bin("Nuvo7800.db"));
  std::system(("umount '" + tree.bin() + "'").c_str());
  EXPECT_NE(r.out.find("Cannot write "), std::string::npos) << r.out;
  EXPECT_EQ(database, oldDatabase);
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find(colorSelector), std::string::npos);
}

}  // namespace
