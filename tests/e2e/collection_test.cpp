// Ownership from run to run: the Have, Miss and Dupes lists and the
// collection database.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_fixtures.h"

namespace {

void writeThreeKnown(const TestTree& tree) {
  writeFile(tree.work("one.a78"), makeA78Image(16512, senso3Crc));
  writeFile(tree.work("two.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("three.a78"), makeA78Image(16512, senso2Crc));
}

const std::string haveThree = " You have 3 of 130 known Atari 7800 ROMS (1.00)\n\n" + std::string(colorSelector) +
                              "\n" + senso2 + "\n" + senso3 + "\n";
const std::string database = std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8\x25\x32\x51\x42\xd0\x15\x53\xff", 20);
const std::string dupesThree = std::string(colorSelector) + " [2 copies]\n" + senso2 + " [2 copies]\n" + senso3 +
                               " [2 copies]\n";

TEST(Collection, ListRunsRememberOwnershipAndFindDuplicates) {
  TestTree tree;
  writeThreeKnown(tree);

  RunResult first = tree.run({"list"});
  std::string miss = readFile(tree.work("7800Miss.txt"));
  EXPECT_EQ(miss.substr(0, 60), " You are missing 127 of 130 known Atari 7800 ROMS (1.00)\n\n3D");
  EXPECT_EQ(miss.find(colorSelector), std::string::npos);
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), haveThree);
  EXPECT_EQ(readBytes(tree.stateFile("Nuvo7800.db")), database);
  EXPECT_FALSE(fileExists(tree.work("7800DupesG.txt")));

  // Everything found is now owned before and found again.
  RunResult second = tree.run({"list"});
  EXPECT_NE(second.out.find("Found Nuvo7800.db, Ignoring 7800Have\n"), std::string::npos);
  EXPECT_EQ(readFile(tree.work("7800DupesG.txt")), dupesThree);
  EXPECT_FALSE(fileExists(tree.work("7800DupesL.txt")));
  EXPECT_NE(second.out.find("3 duplicates in total were found (previous + this session)\n"), std::string::npos);

  // Without the database the Have list carries ownership.
  RunResult third = tree.run({"list", "NODB"});
  EXPECT_NE(third.out.find("NODB specified, ignoring Nuvo7800.db\n"), std::string::npos);
  EXPECT_NE(third.out.find("NODB specified, Nuvo7800.db was not updated\n"), std::string::npos);
  EXPECT_EQ(readFile(tree.work("7800DupesG.txt")), dupesThree);
  EXPECT_EQ(readBytes(tree.stateFile("Nuvo7800.db")), database);
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"7800DupesG.txt", "7800Have.txt", "7800Miss.txt",
                                                      "one.a78", "three.a78", "two.a78"}));
}

TEST(Collection, DatabaseWinsOverTheHaveListAndKeepsOrderRules) {
  TestTree tree;
  // Header only: loaded, nothing owned, the Have list not read.
  writeFile(tree.bin("Nuvo7800.db"), std::string("NUVO\0\0\x01\x0a", 8));
  writeFile(tree.work("7800Have.txt"), std::string(colorSelector) + "\n");
  RunResult r = tree.run({"list"});
  EXPECT_NE(r.out.find("You are missing 130 of 130"), std::string::npos);
  // Nothing owned: earlier files stay as they are.
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), std::string(colorSelector) + "\n");

  // A wrong version byte counts as no database: the Have list is read, in
  // table order only, its last line without a line end.
  writeFile(tree.bin("Nuvo7800.db"), std::string("NUVO\0\0\0\x0b", 8));
  writeFile(tree.work("7800Have.txt"), " heading\n\n" + std::string(senso2) + "\n" + colorSelector + "\n" + senso3);
  r = tree.run({"list"});
  EXPECT_NE(r.out.find("You are missing 128 of 130"), std::string::npos) << r.out;
  EXPECT_EQ(readBytes(tree.bin("Nuvo7800.db")), std::string("NUVO\0\0\0\x0a\x25\x32\x51\x42\xd0\x15\x53\xff", 16));
}

TEST(Collection, DatabaseRecordsInAnyOrderAndTwiceOwnOnce) {
  TestTree tree;
  writeFile(tree.bin("Nuvo7800.db"),
            std::string("NUVO\0\0\0\x0a\xd0\x15\x53\xff\x12\x34\x56\x78\xd9\x8b\xc2\xf8\xd9\x8b\xc2\xf8\x01\x02", 26));
  writeFile(tree.work("two.a78"), makeA78Image(16512, colorSelectorCrc));
  tree.run({"list"});
  EXPECT_EQ(readBytes(tree.bin("Nuvo7800.db")), std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8\xd0\x15\x53\xff", 16));
  EXPECT_EQ(readFile(tree.work("7800DupesG.txt")), std::string(colorSelector) + " [2 copies]\n");
}

TEST(Collection, ListdCountsImagesInSubFoldersAndChangesnewReversed) {
  TestTree tree;
  writeFile(tree.work("top.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("sub/" + std::string(senso2) + ".a78"), makeA78Image(16512, senso2Crc));
  writeFile(tree.work("sub/x.a78"), makeA78Image(16512, senso3Crc));
  RunResult list = tree.run({"list"});
  EXPECT_NE(list.out.find("You have 1 of 130"), std::string::npos);
  RunResult listd = tree.run({"listd", "changesnew-", "NODB"});
  EXPECT_NE(listd.out.find(withSeparators("Scanning .\\sub\\*.a78\n")), std::string::npos) << listd.out;
  EXPECT_NE(listd.out.find("You have 3 of 130"), std::string::npos) << listd.out;
  // Only the names that change, old name first; nothing moved.
  EXPECT_EQ(readFile(tree.work("7800Log.txt")), "Old: \"x\"  New: \"" + std::string(senso3) + "\"\n" +
                                                    "Old: \"top\"  New: \"" + colorSelector + "\"\n");
  EXPECT_TRUE(fileExists(tree.work("sub/x.a78")));
}

// A list that cannot be written in the start folder (here a folder holds
// its name) goes to the home folder on POSIX, and the notice names the path
// it really went to.
TEST(Collection, AListThatCannotBeWrittenHereGoesToTheHomeFolder) {
  if (underRunner()) GTEST_SKIP() << "the Windows build falls back to the root of drive C";
  TestTree tree;
  makeFolder(tree.work("7800Miss.txt"));
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"list"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Using default log: " + tree.home("7800Miss.txt") + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(tree.home("7800Miss.txt")).rfind(" You are missing 129 of 130", 0), 0u);
  EXPECT_TRUE(fileExists(tree.work("7800Have.txt")));  // the others stay where they belong
}

}  // namespace
