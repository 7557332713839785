// Nothing is ever lost: runs that cannot make a folder, names that do not
// fit, and a run killed in the middle of a large rename.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdlib>
#include <thread>

#include "e2e_fixtures.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

TEST(Safety, RenameFolderThatIsAFileMovesNothing) {
  TestTree tree;
  writeFile(tree.work("7800Ren"), "I am a file");
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("b.a78"), makeA78Image(16512, senso2Crc));
  RunResult r = tree.run({"rename"});
  EXPECT_EQ(afterPreamble(r.out).rfind(withSeparators("Scanning .\\*.a78\nError creating dir: '7800Ren'\nYou"), 0), 0u) << r.out;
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
  EXPECT_NE(r.out.find("Moving [" + name + "] to [" + tree.home("temp/_" + name) + "]\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Moving [" + name + "] to [" + tree.home("temp/__")), std::string::npos) << r.out;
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
  writeFile(tree.work("big.a78"), big);
  writeFile(tree.work("small.a78"), small);
  tree.run({"rename"});
  std::vector<std::string> there = tree.listing("work/7800Ren");
  std::string arrived = readBytes(tree.work("7800Ren/" + std::string(senso2) + ".a78"));
  std::system(("umount '" + tree.work("7800Ren") + "'").c_str());
  EXPECT_EQ(there, std::vector<std::string>{std::string(senso2) + ".a78"});
  EXPECT_EQ(arrived, small);
  EXPECT_EQ(readBytes(tree.work("big.a78")), big);
  EXPECT_FALSE(fileExists(tree.work("small.a78")));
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

pid_t startInBackground(const TestTree& tree, const std::vector<std::string>& args) {
  std::string command = "cd '" + tree.work() + "' && exec '" + tree.bin("nuvo7800") + "'";
  for (const std::string& arg : args) command += " " + arg;
  command += " >/dev/null 2>&1 </dev/null";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  return pid;
}

std::size_t filesIn(const std::string& folder) {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) ++count;
  return count;
}

TEST(Safety, KilledInTheMiddleOfARenameEveryImageStillExistsOnce) {
  if (underRunner()) GTEST_SKIP() << "kills the native program only";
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
  writeFile(tree.bin("Nuvo7800.db"), std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8", 12));
  pid_t pid = startInBackground(tree, {"rename"});
  // Kill it once it has started moving files.
  for (int spin = 0; spin < 20000 && filesIn(tree.work("7800Ren")) < 2; ++spin) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(misplaced(imagesByContent(tree.work()), before), "");
  std::string database = readBytes(tree.bin("Nuvo7800.db"));
  EXPECT_EQ(database.substr(0, 8), std::string("NUVO\0\0\0\x0a", 8));
  EXPECT_EQ(database.size() % 4, 0u);
  // A second run finishes the job and still loses nothing.
  tree.run({"rename"});
  EXPECT_EQ(misplaced(imagesByContent(tree.work()), before), "");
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
