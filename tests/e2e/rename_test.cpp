// Rename, move and in-place runs over small generated trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e_fixtures.h"
#include "support/zip_writer.h"

namespace {

using Names = std::vector<std::string>;

TEST(Rename, KnownFilesGetTheirNamesInTheRenameFolder) {
  TestTree tree;
  writeFile(tree.work("cs.A78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("s2.a78.gz"), gzipBytes(makeA78Image(32896, senso2Crc)));
  writeFile(tree.work("unknown.a78"), makeUnknownA78Image(16512, 3));
  RunResult r = tree.run({"rename"});
  EXPECT_EQ(r.exitCode, 0);
  Names expected = {"7800Have.txt", "7800Miss.txt", "7800Ren/", "7800Ren/Color Selector Demo (2003) (PD).a78",
                    "7800Ren/Senso 7800 DX2 (2001) (Tavin Orlek) (PD).gz", "unknown.a78"};
  EXPECT_EQ(tree.listing(), expected);
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.a78\n") +
            "You are missing 128 of 130 known Atari 7800 ROMS (1.00)\n\n"
            "You have 2 of 130 known Atari 7800 ROMS (1.00)\n\n");
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 2 of 130 known Atari 7800 ROMS (1.00)\n\n" + std::string(colorSelector) + "\n" + senso2 + "\n");
  EXPECT_EQ(readBytes(tree.stateFile("Nuvo7800.db")), std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8\x25\x32\x51\x42", 16));
}

TEST(Rename, MoveKeepsTheNameAndDirsChangesNothing) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n*C:Demos\n");
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  tree.run({"move", "dirs"});
  EXPECT_TRUE(fileExists(tree.work("7800Ren/mine.a78")));
  EXPECT_FALSE(fileExists(tree.work("7800Ren/Demos")));
}

TEST(Rename, AFileWithItsRightNameIsLeftAloneAndCounted) {
  TestTree tree;
  std::string name = std::string(colorSelector) + ".a78";
  writeFile(tree.work(name), makeA78Image(16512, colorSelectorCrc));
  tree.run({"inplace"});
  EXPECT_EQ(tree.listing(), (Names{"7800Have.txt", "7800Miss.txt", name}));
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find("You have 1 of 130"), std::string::npos);
}

// A name that differs from the known one in letter case only is still
// renamed: on a case-insensitive file system both spellings find the same
// file, which must not pass for "already has its name".
TEST(Rename, InPlaceFixesLetterCase) {
  TestTree tree;
  std::string image = makeA78Image(16512, colorSelectorCrc);
  writeFile(tree.work("color selector demo (2003) (pd).A78"), image);
  RunResult r = tree.run({"inplace"});
  std::string name = std::string(colorSelector) + ".a78";
  EXPECT_EQ(tree.listing(), (Names{"7800Have.txt", "7800Miss.txt", name}));
  EXPECT_EQ(readBytes(tree.work(name)), image);
  EXPECT_EQ(afterPreamble(r.out).find("already exists"), std::string::npos) << r.out;
}

TEST(Rename, InPlaceSwapsNamesThroughTheSecondWalk) {
  TestTree tree;
  std::string nameA = std::string(colorSelector) + ".a78", nameB = std::string(senso2) + ".a78";
  std::string imageA = makeA78Image(16512, colorSelectorCrc), imageB = makeA78Image(16512, senso2Crc);
  writeFile(tree.work(nameA), imageB);
  writeFile(tree.work(nameB), imageA);
  RunResult r = tree.run({"inplace", "changes"});
  EXPECT_EQ(tree.listing(), (Names{"7800Have.txt", "7800Log.txt", "7800Miss.txt", nameA, nameB}));
  EXPECT_EQ(readBytes(tree.work(nameA)), imageA);
  EXPECT_EQ(readBytes(tree.work(nameB)), imageB);
  // The parked file is logged again under its temporary name, and counted once.
  EXPECT_EQ(readFile(tree.work("7800Log.txt")),
            "New: \"" + std::string(senso2) + "\"  Old: \"" + colorSelector + "\"\n" +
            "New: \"" + colorSelector + "\"  Old: \"" + senso2 + "\"\n" +
            "New: \"" + senso2 + "\"  Old: \"{Nuvo}" + senso2 + "\"\n");
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find("You have 2 of 130"), std::string::npos);
  EXPECT_FALSE(fileExists(tree.work("7800DupesG.txt")));
}

TEST(Rename, TakenNamesGoToTheDuplicatesFolderNumbered) {
  TestTree tree;
  std::string image = makeA78Image(16512, colorSelectorCrc);
  for (const char* name : {"a.a78", "b.a78", "c.A78"}) writeFile(tree.work(name), image);
  RunResult r = tree.run({"rename", "nosep"});
  std::string target = withSeparators("7800Ren\\ColorSelectorDemo(2003)(PD).a78");
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.a78\n") +
            "File " + target + " already exists (Original: b.a78)\n"
            "File " + target + " already exists (Original: c.A78)\n"
            "You are missing 129 of 130 known Atari 7800 ROMS (1.00)\n\n"
            "You have 1 of 130 known Atari 7800 ROMS (1.00)\n\n"
            "Multiple copies of the following were found (this session):\n" +
            colorSelector + " [3 copies]\n" +
            "1 duplicates in total were found (previous + this session)\n");
  // Duplicates keep the blanks and the file's own extension. On Windows
  // .A78 and .a78 are one name, so the upper-case copy counts up.
  std::string upper = underRunner() ? ".A79" : ".A78";
  Names expected = {"7800Dupes/", "7800Dupes/Color Selector Demo (2003) (PD)" + upper,
                    "7800Dupes/Color Selector Demo (2003) (PD).a78", "7800DupesG.txt", "7800DupesL.txt",
                    "7800Have.txt", "7800Miss.txt", "7800Ren/", "7800Ren/ColorSelectorDemo(2003)(PD).a78"};
  EXPECT_EQ(tree.listing(), expected);
  // The next copies count up in the extension.
  writeFile(tree.work("d.a78"), image);
  writeFile(tree.work("e.a78"), image);
  tree.run({"rename", "nosep"});
  for (const char* ending : underRunner() ? std::vector<const char*>{".a80", ".a81"} : std::vector<const char*>{".a79", ".a80"}) {
    EXPECT_TRUE(fileExists(tree.work("7800Dupes/Color Selector Demo (2003) (PD)" + std::string(ending)))) << ending;
  }
}

// Many copies of one image: the numbered names fill up around a name an
// earlier run left, and every copy past the last number stays where it is
// with its own message.
TEST(Rename, NumberedNamesFillUpAroundTakenOnesThenRunOut) {
  TestTree tree;
  std::string base = "7800Dupes/" + std::string(colorSelector);
  writeFile(tree.work(base + ".a80"), "earlier run");
  for (int i = 0; i < 25; ++i) {
    writeFile(tree.work("c" + std::to_string(10 + i) + ".a78"), makeA78Image(16512, colorSelectorCrc, i));
  }
  RunResult r = tree.run({"rename"});
  std::string out = afterPreamble(r.out), runOut = "Out of temp filenames!\n";
  std::size_t runOuts = 0;
  for (std::size_t at = out.find(runOut); at != std::string::npos; at = out.find(runOut, at + 1)) ++runOuts;
  EXPECT_EQ(runOuts, 3u) << out;
  EXPECT_EQ(readBytes(tree.work(base + ".a80")), "earlier run");
  for (int n = 78; n <= 99; ++n) EXPECT_TRUE(fileExists(tree.work(base + ".a" + std::to_string(n)))) << n;
  for (const char* left : {"c32.a78", "c33.a78", "c34.a78"}) EXPECT_TRUE(fileExists(tree.work(left))) << left;
  EXPECT_TRUE(fileExists(tree.work("7800Ren/" + std::string(colorSelector) + ".a78")));
}

// In place, the second copy is parked under "{Nuvo}" for the second walk;
// when that walk finds the numbered names used up too, the parked file goes
// back to the name it had: no temporary name stays behind.
TEST(Rename, InPlaceParkedFileThatCannotBePlacedGetsItsNameBack) {
  TestTree tree;
  std::map<std::string, std::string> before;
  for (int i = 0; i < 26; ++i) {
    std::string name = "c" + std::to_string(10 + i) + ".a78";
    before[name] = makeA78Image(16512, colorSelectorCrc, i);
    writeFile(tree.work(name), before[name]);
  }
  tree.run({"inplace"});
  std::map<std::string, int> places;
  for (const std::string& name : tree.listing()) {
    EXPECT_EQ(name.find("{Nuvo}"), std::string::npos) << name;
    if (name.back() != '/' && name.find(".txt") == std::string::npos) ++places[readBytes(tree.work(name))];
  }
  for (const auto& [name, image] : before) EXPECT_EQ(places[image], 1) << name;
  EXPECT_EQ(readBytes(tree.work("c11.a78")), before["c11.a78"]);  // the parked one, back home
}

TEST(Rename, DirsSortsIntoPatternFoldersWithExtensions) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"),
            "[A7800]\n*C:Demos\\Color;bin\nSenso*DX2:Senso\nSenso:Senso\n*X:Xtra;;N\n");
  writeFile(tree.work("cs.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("s2.a78"), makeA78Image(16512, senso2Crc));
  RunResult r = tree.run({"rename", "dirs"});
  std::string out = afterPreamble(r.out);
  EXPECT_NE(out.find(withSeparators("Creating Demos\\Color\\               Creating Senso\\                     \n"
                                    "Creating Xtra\\                      \n")),
            std::string::npos)
      << out;
  EXPECT_TRUE(fileExists(tree.work("7800Ren/Demos/Color/Color Selector Demo (2003) (PD).bin")));
  EXPECT_TRUE(fileExists(tree.work("7800Ren/Senso/Senso 7800 DX2 (2001) (Tavin Orlek) (PD).a78")));
  EXPECT_TRUE(fileExists(tree.work("7800Ren/Xtra")));
  // Xenophobe and Xevious (two entries each) are kept out of the Miss list.
  EXPECT_NE(out.find("You are missing 124 of 126 known Atari 7800 ROMS (1.00) (4 excluded)"), std::string::npos)
      << out;
}

// A pattern without a folder names the rename folder itself (a lone
// separator), which exists by then: it is announced, and nothing fails.
TEST(Rename, DirsWithAnEmptyPatternFolderUsesTheRenameFolder) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nColor:\n");
  writeFile(tree.work("cs.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"rename", "dirs"});
  std::string out = afterPreamble(r.out);
  EXPECT_EQ(out.find("Error creating dir"), std::string::npos) << out;
  EXPECT_NE(out.find(withSeparators("Creating \\") + std::string(26, ' ') + "\n"), std::string::npos) << out;
  EXPECT_TRUE(fileExists(tree.work("7800Ren/" + std::string(colorSelector) + ".a78")));
}

// On POSIX a "\" is a character of a name: files and folders so named are
// walked, identified and moved like any others, and the messages show "/"
// between the folders.
TEST(Rename, NamesWithBackslashesAreNamesLikeAnyOther) {
  if (underRunner()) GTEST_SKIP() << "a \"\\\" separates folders on Windows";
  TestTree tree;
  std::string image = makeA78Image(16512, colorSelectorCrc);
  writeFile(tree.work("a\\cs.a78"), image);
  writeFile(tree.work("b\\cs.a78"), image);
  writeFile(tree.work("c:\\dir/s2.a78"), makeA78Image(16512, senso2Crc));
  RunResult scand = tree.run({"scand"});
  EXPECT_EQ(afterPreamble(scand.out), "Scanning ./*.a78\nScanning ./c:\\dir/*.a78\n");
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")),
            scanLine(colorSelectorCrc, "a\\cs") + scanLine(colorSelectorCrc, "b\\cs") + scanLine(senso2Crc, "s2"));
  RunResult r = tree.run({"rename"});
  std::string name = std::string(colorSelector) + ".a78";
  EXPECT_NE(r.out.find("File 7800Ren/" + name + " already exists (Original: b\\cs.a78)\n"), std::string::npos) << r.out;
  Names expected = {"7800Dupes/", "7800Dupes/" + name, "7800DupesG.txt", "7800DupesL.txt", "7800Have.txt",
                    "7800Miss.txt", "7800Ren/", "7800Ren/" + name, "7800Scan.txt", "c:\\dir/", "c:\\dir/s2.a78"};
  EXPECT_EQ(tree.listing(), expected);
}

// A link to a file is neither followed nor counted nor moved: moved, its
// relative target would no longer resolve, and the file it names would
// then count as its own duplicate.
TEST(Rename, LinksToFilesAreLeftAlone) {
  TestTree tree;
  std::string image = makeA78Image(16512, colorSelectorCrc);
  writeFile(tree.work("plain.A78"), image);
  std::filesystem::create_symlink("plain.A78", tree.work("link.a78"));
  if (underRunner()) {
    // Wine shows a link to a file as the file itself, without a reparse
    // point: nothing to tell it apart by.
    tree.run({"list"});
    if (fileExists(tree.work("7800DupesL.txt"))) GTEST_SKIP() << "wine does not show symbolic links as reparse points";
    for (const char* list : {"7800Have.txt", "7800Miss.txt"}) std::filesystem::remove(tree.work(list));
  }
  RunResult r = tree.run({"rename"});
  Names expected = {"7800Have.txt", "7800Miss.txt", "7800Ren/", "7800Ren/Color Selector Demo (2003) (PD).a78",
                    "link.a78"};
  EXPECT_EQ(tree.listing(), expected);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.work("link.a78")));
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find("You have 1 of 130"), std::string::npos);
  EXPECT_EQ(afterPreamble(r.out).find("already exists"), std::string::npos) << r.out;
}

TEST(Rename, NameOptionsShapeTheNewName) {
  const struct { std::vector<std::string> args; const char* expected; } cases[] = {
      {{"rename", "sep_"}, "7800Ren/Senso_7800_DX2_(2001)_(Tavin_Orlek)_(PD).a78"},
      {{"rename", "forcexbox"}, "7800Ren/Senso7800DX2(2001)(TavinOrlek)(PD).a78"},
      {{"rename", "forcexbox", "sep-"}, "7800Ren/Senso7800DX2(2001)(TavinOrlek)(PD).a78"},
      {{"rename", "force63", "sep-"}, "7800Ren/Senso-7800-DX2-(2001)-(Tavin-Orlek)-(PD).a78"},
  };
  for (const auto& c : cases) {
    TestTree tree;
    writeFile(tree.work("s2.A78"), makeA78Image(16512, senso2Crc));
    tree.run(c.args);
    EXPECT_TRUE(fileExists(tree.work(c.expected))) << c.expected;
  }
}

TEST(Rename, ChangesLogVariants) {
  const std::string sensoKept = "\"" + std::string(senso2) + "\"";
  const std::string colorNew = "\"" + std::string(colorSelector) + "\"";
  // Names are met in byte order: "Senso..." before "old.name".
  const struct { std::vector<std::string> args; std::string log; } cases[] = {
      {{"list", "changes"},
       "New: " + sensoKept + "  Old: " + sensoKept + "\n"
       "New: " + colorNew + "  Old: \"old.name\"\n"},
      {{"list", "changes-"},
       "Old: " + sensoKept + "  New: " + sensoKept + "\n"
       "Old: \"old.name\"  New: " + colorNew + "\n"},
      {{"list", "changes", "sep_"},
       "New: \"Senso_7800_DX2_(2001)_(Tavin_Orlek)_(PD)\"  Old: " + sensoKept + "\n"
       "New: \"Color_Selector_Demo_(2003)_(PD)\"  Old: \"old.name\"\n"},
      {{"list", "changesnew"},  // the name that stays is not logged
       "New: " + colorNew + "  Old: \"old.name\"\n"},
  };
  for (const auto& c : cases) {
    TestTree tree;
    writeFile(tree.work("old.name.a78"), makeA78Image(16512, colorSelectorCrc));
    writeFile(tree.work(std::string(senso2) + ".a78"), makeA78Image(16512, senso2Crc));
    RunResult r = tree.run(c.args);
    EXPECT_EQ(readFile(tree.work("7800Log.txt")), c.log) << c.args[1];
    std::string oldNameLine = c.log.substr(c.log.rfind('\n', c.log.size() - 2) + 1);  // npos + 1 is 0
    EXPECT_NE(r.out.find(oldNameLine), std::string::npos);  // echoed on the console
    EXPECT_TRUE(fileExists(tree.work("old.name.a78")));  // list runs move nothing
  }
}

// The collect folder is "temp" in the home folder, and the messages name it
// where it is.
TEST(Rename, CollectGathersImagesFromTheWholeTree) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  makeFolder(tree.home("temp"));
  writeFile(tree.work("sub/deep/x.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("y.a78"), makeUnknownA78Image(16512, 9));
  RunResult r = tree.run({"moveit"});
  EXPECT_TRUE(fileExists(tree.home("temp/x.a78")));
  EXPECT_TRUE(fileExists(tree.home("temp/y.a78")));
  EXPECT_NE(r.out.find("Moving [x.a78] to [" + tree.home("temp/x.a78") + "]\n"), std::string::npos) << r.out;
  EXPECT_NE(readFile(tree.work("7800Scan.txt")).find(scanLine(colorSelectorCrc, "x")), std::string::npos);
  EXPECT_FALSE(fileExists(tree.work("7800Miss.txt")));
}

// Without its folder a collect run would try ten names for every image and
// move nothing: it says so once and fails before it starts.
TEST(Rename, CollectWithoutItsFolderStopsAtOnce) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  writeFile(tree.work("x.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"moveit"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("The collect folder " + tree.home("temp") + " does not exist: make it, then run again ... "
                       "nothing done\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Moving"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("x.a78")));
}

// A collect run moves an archive whole with its first image; the others in
// it went with it: one line, and no word of a change the run made itself.
TEST(Rename, CollectMovesAnArchiveOfSeveralImagesOnce) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  makeFolder(tree.home("temp"));
  writeFile(tree.work("pair.zip"), makeZip({{"x.a78", makeA78Image(16512, colorSelectorCrc), true},
                                            {"y.a78", makeA78Image(16512, senso2Crc), true}}));
  RunResult r = tree.run({"moveit", "report"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fileExists(tree.home("temp/pair.zip")));
  EXPECT_EQ(afterPreamble(r.out), withSeparators("Scanning .\\*.a78\n") + "Moving [pair.zip] to [" +
                                      tree.home("temp/pair.zip") + "]\n");
  std::string report = readFile(tree.work("7800Report.csv"));
  EXPECT_NE(report.find("pair.zip,y.a78,zip,16512,"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string(senso2) + "," + tree.home("temp/pair.zip")), std::string::npos) << report;
  EXPECT_NE(report.find("pair.zip,,zip,"), std::string::npos) << report;
  EXPECT_NE(report.find(",archive,," + tree.home("temp/pair.zip")), std::string::npos) << report;
}

// A "{Nuvo}" file a killed run left, whose known name is taken: parked
// again onto its own name by the first walk, it is finished by the second
// (the duplicates folder), never left under the parking name.
TEST(Rename, ALeftoverParkedArchiveIsFinishedByTheSecondWalk) {
  TestTree tree;
  std::string archive = makeZip({{"x.a78", makeA78Image(16512, colorSelectorCrc), true}});
  std::string name = std::string(colorSelector) + ".zip";
  writeFile(tree.work(name), archive);
  writeFile(tree.work("{Nuvo}" + name), archive);
  RunResult r = tree.run({"inplace"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(fileExists(tree.work("{Nuvo}" + name))) << r.out;
  EXPECT_TRUE(fileExists(tree.work("7800Dupes/" + name))) << r.out;
  EXPECT_TRUE(fileExists(tree.work(name))) << r.out;
}

}  // namespace
