// 7z archives as a source beside ZIP and RAR, made at test time by 7-Zip
// (skipped, with a line that says so, where it is not installed): the same
// rules and messages in every run mode, with both builds.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "support/shell_tools.h"

namespace {

// Packs the files of `folder` (below the tree's work folder) into `archive`
// with 7zz and the given switches, then removes the folder.
void pack7z(const TestTree& tree, const std::string& folder, const std::string& archive, const std::string& switches) {
  std::string command = "cd " + shellQuoted(tree.work(folder)) + " && 7zz a -bso0 -bsp0 " + switches + " " +
                        shellQuoted(tree.work(archive)) + " . >/dev/null && rm -rf " + shellQuoted(tree.work(folder));
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class SevenZip : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveTool("7zz")) GTEST_SKIP() << "7zz is not installed (package 7zip): it makes the 7z archives";
  }
  TestTree tree;
};

TEST_F(SevenZip, ASingleImageArchiveIsRenamedWhole) {
  writeFile(tree.work("in/game.a78"), makeA78Image(16512, colorSelectorCrc));
  pack7z(tree, "in", "Some Name.7z", "-m0=LZMA2");
  RunResult r = tree.run({"rename", "changes"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(fileExists(tree.work("7800Ren/" + std::string(colorSelector) + ".7z"))) << r.out;
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find(colorSelector), std::string::npos);
}

// A solid archive of several images and a text: every image counted in a
// list run, the scan log's lines as for ZIP, the archive left alone by a
// rename run with the ZIP source's message.
TEST_F(SevenZip, ASolidArchiveOfSeveralImagesIsListedAndLeftAlone) {
  writeFile(tree.work("in/a.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("in/b.a78"), makeA78Image(32896, senso2Crc));
  writeFile(tree.work("in/c.a78"), makeUnknownA78Image(16512, 3));
  writeFile(tree.work("in/readme.txt"), "a set");
  pack7z(tree, "in", "set.7z", "-ms=on -m0=PPMd");
  RunResult r = tree.run({"list"});
  EXPECT_NE(r.out.find("You are missing 128 of 130"), std::string::npos) << r.out;
  r = tree.run({"scan"});
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")),
            scanLine(colorSelectorCrc, "set") + scanLine(senso2Crc, "set") +
                scanLine(a78DataCrc(makeUnknownA78Image(16512, 3)), "set"));
  r = tree.run({"rename"});
  EXPECT_NE(r.out.find("Multiple ROMS found in set.7z ... skipping\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("set.7z")));
}

// An archive too large to be read whole in one read is read a piece at a
// time, to its last member.
TEST_F(SevenZip, ALargeSolidArchiveIsReadToTheEnd) {
  for (int i = 0; i < 9; ++i) writeFile(tree.work("in/u" + std::to_string(i) + ".a78"), makeUnknownA78Image(131200, i));
  writeFile(tree.work("in/z.a78"), makeA78Image(16512, colorSelectorCrc));
  pack7z(tree, "in", "big.7z", "-ms=on -m0=Copy");
  ASSERT_GT(readBytes(tree.work("big.7z")).size(), std::size_t(1) << 20);
  RunResult r = tree.run({"list"});
  EXPECT_NE(r.out.find("You are missing 129 of 130"), std::string::npos) << r.out;
  r = tree.run({"scan"});
  std::string log = readFile(tree.work("7800Scan.txt"));
  EXPECT_NE(log.find(scanLine(colorSelectorCrc, "big")), std::string::npos) << log;
}

// Problems get a message, a line in the 7z error log, and touch nothing.
TEST_F(SevenZip, ProblemsAreSaidAndTouchNothing) {
  writeFile(tree.work("in/a.a78"), makeA78Image(16512, colorSelectorCrc));
  pack7z(tree, "in", "locked.7z", "-pSecret -mhe=on");
  writeFile(tree.work("in/a.a78"), makeA78Image(16512, colorSelectorCrc));
  pack7z(tree, "in", "data-locked.7z", "-pSecret");
  writeFile(tree.work("in/a.a78"), makeA78Image(16512, colorSelectorCrc));
  pack7z(tree, "in", "deflate64.7z", "-m0=Deflate64");
  std::string whole = readBytes(tree.work("deflate64.7z"));
  writeFile(tree.work("cut.7z"), whole.substr(0, whole.size() / 2));
  RunResult r = tree.run({"rename"});
  for (const char* said : {"locked.7z is encrypted ... skipping\n", "data-locked.7z is encrypted ... skipping\n",
                           "deflate64.7z uses Deflate64, which cannot be read ... skipping\n",
                           "Error in 7z file cut.7z\n"}) {
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  }
  EXPECT_NE(readFile(tree.work("Nuvo_7Z.txt")).find("Error in 7z file cut.7z: "), std::string::npos);
  EXPECT_FALSE(fileExists(tree.work("7800Have.txt")));
  for (const char* name : {"locked.7z", "data-locked.7z", "deflate64.7z", "cut.7z"}) {
    EXPECT_TRUE(fileExists(tree.work(name))) << name;
  }
}

// A DAT run reads 7z archives too, and names the member the DAT knows.
TEST_F(SevenZip, ADatRunReadsThem) {
  writeFile(tree.work("in/dump.bin"), std::string(4096, '\x5a'));
  pack7z(tree, "in", "dump.7z", "-m0=BZip2");
  char crc[9];
  std::string dump(4096, '\x5a');
  std::snprintf(crc, sizeof crc, "%08x", a78DataCrc(std::string(128, '\0') + dump));
  writeFile(tree.work("set.dat"), "<datafile><header><name>Bins</name></header><game name=\"Z\"><rom name=\"Z.bin\" "
                                  "size=\"4096\" crc=\"" + std::string(crc) + "\"/></game></datafile>\n");
  RunResult r = tree.run({"rename", "dat=set.dat"});
  EXPECT_TRUE(fileExists(tree.work("7800Ren/Z.7z"))) << r.out;
}

}  // namespace
