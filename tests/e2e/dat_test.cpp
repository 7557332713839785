// Runs given a DAT file (dat=PATH): identification, renaming, lists, logs and
// the per-DAT database against the DAT's entries instead of the built-in
// table, and DATs that stop the run before it touches anything.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "e2e_fixtures.h"
#include "support/dat_writer.h"
#include "support/rar_archive_writer.h"
#include "support/zip_writer.h"

namespace {

// A DAT game for one file: a headerless DAT lists the data behind the A78
// header, a headered one (and any file without the header) the whole file.
struct DatGameFile {
  std::string game;
  std::string bytes;
  bool headerless = true;
};

DatFile makeDat(const std::string& name, const std::vector<DatGameFile>& files) {
  DatFile dat;
  dat.name = name;
  dat.version = "1";
  for (const DatGameFile& f : files) {
    // The first 128 bytes are skipped only when the file is to be listed headerless and carries
    // "ATARI7800" at offsets 1 to 9. headerlessDump has no such header, so its entry covers the
    // whole 16384 bytes even in a headerless DAT.
    std::size_t skip = f.headerless && f.bytes.compare(1, 9, "ATARI7800") == 0 ? 128 : 0;
    dat.games.push_back(f.game);
    // The entry's game index is the position of the game just pushed, so each file gets its own
    // game. The size and CRC-32 both start at the skip: colorImage listed headerless gives its
    // size less 128 and the CRC of its data.
    dat.entries.push_back(DatEntry{f.bytes.size() - skip, crcOf(f.bytes, skip), static_cast<std::uint32_t>(dat.games.size() - 1)});
  }
  return dat;
}

// An image with 512 KiB of data behind its 128-byte header, a size the built-in table does not
// list.
const std::string homebrewImage = makeUnknownA78Image(512 * 1024 + 128, 5);  // beyond the built-in sizes
const std::string unknownImage = makeUnknownA78Image(32896, 9);
// The header's 128 bytes are cut off, leaving 16384 bytes of data that no header names.
const std::string headerlessDump = makeUnknownA78Image(16512, 3).substr(128);
// Characters no Windows name may hold, a slash, quotes and entities.
const std::string hostileName = "Tom & Jerry's \"Chase\": A/B <1> | C?*";
// The name the rename should produce from hostileName: each of " : / < > | ? * becomes an
// underscore, while &, the apostrophe and spaces stay.
const std::string hostileFileName = "Tom & Jerry's _Chase__ A_B _1_ _ C__";

// xml picks the XML writer or the clrmamepro text writer; headerless picks how makeDat covers
// files that carry the A78 header.
struct DatForm {
  bool xml;
  bool headerless;
};

class DatRename : public ::testing::TestWithParam<DatForm> {};

TEST_P(DatRename, RenamesToTheDatsSafeGameNames) {
  TestTree tree;
  // The config in the bin folder gives the A7800 extensions. As the listing below expects,
  // headered images keep .a78 and the headerless dump is named with .bin.
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=.a78.bin\n");
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.a78"), homebrewImage);
  writeFile(tree.work("c.a78"), unknownImage);
  writeFile(tree.work("d.bin"), headerlessDump);
  bool headerless = GetParam().headerless;
  DatFile dat = makeDat("Test Set", {{"Color Selector", colorImage, headerless},
                                     {"Big Homebrew (2024)", homebrewImage, headerless},
                                     {GetParam().xml ? hostileName : "Plain Dump", headerlessDump, headerless}});
  writeFile(tree.work("set.dat"), GetParam().xml ? xmlDatText(dat) : textDatText(dat));

  RunResult r = tree.run({"rename", "dat=set.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string third = GetParam().xml ? hostileFileName : "Plain Dump";
  // c.a78 matches no entry and stays where it was. The three matched files move into 7800Ren under
  // their games' names, and no built-in names are used.
  std::vector<std::string> expected = {"7800Have.txt",
                                       "7800Miss.txt",
                                       "7800Ren/",
                                       "7800Ren/" + third + ".bin",
                                       "7800Ren/Big Homebrew (2024).a78",
                                       "7800Ren/Color Selector.a78",
                                       "c.a78",
                                       "set.dat"};
  // Sorted before it is compared with the tree's listing.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree.listing(), expected) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), " You are missing 0 of 3 known Atari 7800 ROMS (1.00)\n\n");
  EXPECT_NE(r.out.find("\nStats: 3 entries, 0 redumps"), std::string::npos) << r.out;
  // The database takes the DAT's header name, and the built-in table's database is never made.
  EXPECT_TRUE(fileExists(tree.bin("Test Set.db")));
  EXPECT_FALSE(fileExists(tree.bin("Nuvo7800.db")));
}

// Every pairing of the two DAT forms with the two ways of covering a headered image.
INSTANTIATE_TEST_SUITE_P(Forms, DatRename,
                         ::testing::Values(DatForm{true, true}, DatForm{true, false}, DatForm{false, true},
                                           DatForm{false, false}));

// Each scan line must carry the CRC-32 that matched an entry. Color Selector is listed headerless,
// so its line has the data CRC; the home-brew image is listed headered, so its lines have the
// whole file's CRC; c.a78 matches nothing and is logged with its data CRC.
TEST(Dat, ScanLogsTheCrcThatMatched) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.a78"), homebrewImage);
  writeFile(tree.work("c.a78"), unknownImage);
  // The large image through the gzip, ZIP and RAR sources too.
  writeFile(tree.work("d.a78.gz"), gzipBytes(homebrewImage));
  // The home-brew image as a deflated member.
  writeFile(tree.work("e.zip"), makeZip({{"game.a78", homebrewImage, true}}));
  writeBytes(
      tree.work("f.rar"),
      buildRarArchive({storedMember("game.a78", std::vector<std::uint8_t>(homebrewImage.begin(), homebrewImage.end()))},
                      false));
  // Color Selector listed headerless, the home-brew image headered.
  DatFile dat = makeDat("Scan Set", {{"Color Selector", colorImage, true}, {"Big", homebrewImage, false}});
  writeFile(tree.work("set.xml"), xmlDatText(dat));
  RunResult r = tree.run({"scan", "dat=set.xml"});
  std::uint32_t big = crcOf(homebrewImage);
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(colorSelectorCrc, "a") + scanLine(big, "b") +
                                                     scanLine(a78DataCrc(unknownImage), "c") + scanLine(big, "d.a78") +
                                                     scanLine(big, "e") + scanLine(big, "f"))
      << r.out;
}

TEST(Dat, ADatInAZipListsAndKeepsItsOwnDatabase) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.a78"), homebrewImage);
  DatFile dat = makeDat("Zip Set", {{"Color Selector", colorImage}, {"Missing One", unknownImage}});
  // The ZIP holds one DAT member beside a text file, and that member's upper-case .XML extension
  // still marks it as the DAT.
  writeFile(tree.root() + "/set.zip",
            makeZip({{"readme.txt", "hello"}, {"Zip Set (2024).XML", xmlDatText(dat), true}}));

  RunResult r = tree.run({"list", "dat=../set.zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 1 of 2 known Atari 7800 ROMS (1.00)\n DAT: Zip Set\n\nColor Selector\n");
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")),
            " You are missing 1 of 2 known Atari 7800 ROMS (1.00)\n\nMissing One\n");
  // The database must hold the NUVO header and a single eight-byte record, for the one entry
  // owned. b.a78 matches no entry of this DAT and adds nothing.
  std::string record = "\xd9\x8b\xc2\xf8" + std::string("\0\0\x40\0", 4);
  EXPECT_EQ(readBytes(tree.stateFile("Zip Set.db")), std::string("NUVO\0\0\0\x0b", 8) + record);
  EXPECT_FALSE(fileExists(tree.stateFile("Nuvo7800.db")));

  // A newer DAT of the same set (same header name, one more game, another
  // order) finds the ownership; the built-in table's run does not see it.
  DatFile newer = makeDat("Zip Set", {{"New Game", homebrewImage}, {"Color Selector", colorImage}});
  writeFile(tree.work("newer.dat"), textDatText(newer));
  r = tree.run({"list", "dat=newer.dat"});
  EXPECT_NE(r.out.find("Found Zip Set.db, Ignoring 7800Have\n"), std::string::npos) << r.out;
  // The copy the database recorded and this run's a.a78 are counted together as two copies.
  EXPECT_EQ(readFile(tree.work("7800DupesG.txt")), "Color Selector [2 copies]\n");
  // Without a DAT the built-in table of 130 entries is used, and it neither reads "Zip Set.db" nor
  // reports duplicates from it.
  r = tree.run({"list"});
  EXPECT_NE(r.out.find("You are missing 129 of 130"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("duplicates in total"), std::string::npos) << r.out;
}

// An image is every entry it matches; sizes count, up to the bound.
TEST(Dat, AnImageOwnsEveryEntryOfItsCrcAndSize) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  // One byte beyond the bound of 8 MiB of data behind a header.
  writeFile(tree.work("big.a78"), std::string(8 * 1024 * 1024 + 129, 'x'));
  DatFile dat = makeDat("Order", {{"First", colorImage}, {"Second", colorImage}});
  // The same CRC with another size is another rom.
  dat.entries.push_back(DatEntry{16385, colorSelectorCrc, 0});
  writeFile(tree.work("set.dat"), xmlDatText(dat));
  RunResult r = tree.run({"list", "dat=set.dat"});
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 2 of 3 known Atari 7800 ROMS (1.00)\n DAT: Order\n\nFirst\nSecond\n");
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), " You are missing 1 of 3 known Atari 7800 ROMS (1.00)\n\nFirst\n");
  EXPECT_NE(r.out.find("Unrecognized image size in big.a78\n"), std::string::npos) << r.out;
}

TEST(Dat, ReportsAndTheMessExportReadTheDat) {
  TestTree tree;
  // The bracket tags in the names are read: by the expected stats, [b1] counts as a bad dump and
  // [!] as a redump.
  DatFile dat = makeDat("Reports", {{"Alpha (1990) [b1]", colorImage}, {"Beta (2001) [!]", unknownImage}});
  writeFile(tree.work("set.dat"), textDatText(dat));
  RunResult r = tree.run({"mess-crcs", "dat=set.dat"});
  char line[80];
  // The CRC in eight lower-case hex digits, then the title and the year taken apart from the game
  // name.
  std::snprintf(line, sizeof line, "%08x= Alpha | 1990 | | Known Bad Dump\n", colorSelectorCrc);
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  r = tree.run({"audit4", "dat=set.dat"});
  EXPECT_NE(r.out.find("\nStats: 2 entries, 1 redumps, 0 hacks/trainers, 1 bad/overdumps\n[b1]\n[!]\n"),
            std::string::npos)
      << r.out;
}

TEST(Dat, CountsGoPast127) {
  TestTree tree;
  // 130 copies go beyond 127, the largest signed 8-bit value.
  for (int i = 0; i < 130; ++i) writeFile(tree.work("c" + std::to_string(i) + ".a78"), colorImage);
  writeFile(tree.work("set.dat"), xmlDatText(makeDat("Many", {{"Color Selector", colorImage}})));
  RunResult r = tree.run({"list", "dat=set.dat"});
  EXPECT_EQ(readFile(tree.work("7800DupesL.txt")), "Color Selector [130 copies]\n") << r.out;
}

// A DAT of over 1 MiB is read in two halves at once: the image's entry in
// the second half is found, the counts take in both halves, and an error in
// the second half names its line in the whole file.
TEST(Dat, ALargeDatIsReadInHalves) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  DatFile dat = makeDat("Large", {});
  const std::size_t fillers = 20000;
  for (std::size_t i = 0; i < fillers; ++i) {
    dat.games.push_back("Filler Game " + std::to_string(i) + " (Europe) (En,Fr,De)");
    // Each filler has a size from 20000 up and a CRC equal to its index, so none can match
    // colorImage.
    dat.entries.push_back(DatEntry{20000 + i, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
  }
  DatFile withImage = makeDat("Large", {{"Color Selector", colorImage}});
  dat.games.push_back(withImage.games[0]);
  dat.entries.push_back(withImage.entries[0]);
  // The copied entry pointed to game 0 of its own DAT; it must point to index 20000, where its
  // game was appended.
  dat.entries.back().game = static_cast<std::uint32_t>(fillers);
  std::string text = xmlDatText(dat);
  // Below 1 MiB the DAT would not be split, and the halves would go untested.
  ASSERT_GT(text.size(), std::size_t(1) << 20);
  writeFile(tree.work("large.dat"), text);
  RunResult r = tree.run({"list", "dat=large.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 1 of 20001 known Atari 7800 ROMS (1.00)\n DAT: Large\n\nColor Selector\n");
  EXPECT_NE(r.out.find("\nStats: 20001 entries, 0 redumps"), std::string::npos) << r.out;

  std::size_t end = text.rfind("</datafile>");
  // A closing tag that does not match the open element, placed where the real closing tag stood.
  writeFile(tree.work("large.dat"), text.substr(0, end) + "</datafiles>\n");
  // The line the bad tag starts on: one more than the newlines before it.
  std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + end, '\n'));
  r = tree.run({"list", "dat=large.dat"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("large.dat: line " + std::to_string(line) + ": end tag does not match the open element\n"),
            std::string::npos)
      << r.out;
}

struct BadDat {
  const char* name;
  std::string bytes;
  std::string message;
};

TEST(Dat, AnUnreadableDatStopsTheRunBeforeItTouchesAnything) {
  // A ZIP with no DAT member, and the same XML DAT stored twice under two names, which must be
  // refused as ambiguous.
  std::string zipNone = makeZip({{"readme.txt", "no DAT here"}});
  std::string two = xmlDatText(makeDat("x", {{"Color Selector", colorImage}}));
  const BadDat cases[] = {
      {"cut.dat", "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"x\">\n<rom name=\"a\" size=\"1\"",
       "line 4: unterminated tag\n"},
      {"attr.xml", "<datafile>\n<game name=\"x>\n</game>\n</datafile>\n", "line 2: unterminated attribute value\n"},
      {"ent.dat",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ENTITY a \"aaaa\">\n]>\n<datafile><game name=\"&a;\"/></datafile>\n",
       "line 3: entity definitions are not supported\n"},
      {"none.zip", zipNone, "the ZIP archive holds no .dat or .xml file"},
      {"two.zip", makeZip({{"a.dat", two}, {"b.xml", two}}), "the ZIP archive holds more than one .dat or .xml file"},
  };
  for (const BadDat& bad : cases) {
    TestTree tree;
    writeFile(tree.work("a.a78"), colorImage);
    // The DAT is written outside the work folder, so the work folder's listing shows only what the
    // run did.
    writeFile(tree.root() + "/" + bad.name, bad.bytes);
    RunResult r = tree.run({"rename", std::string("dat=../") + bad.name});
    EXPECT_EQ(r.exitCode, 1) << bad.name;
    std::string expected = "Cannot read DAT file ../" + std::string(bad.name) + ": " + bad.message;
    EXPECT_NE(r.out.find(expected), std::string::npos) << bad.name << "\n" << r.out;
    // Nothing was written, moved or renamed.
    EXPECT_EQ(tree.listing(), std::vector<std::string>{"a.a78"}) << bad.name;
    EXPECT_EQ(r.out.find("Scanning"), std::string::npos) << bad.name;
  }
  TestTree tree;
  // A path that does not exist: the fixed message is followed by the system's reason.
  RunResult r = tree.run({"list", "dat=missing.dat"});
  EXPECT_EQ(r.exitCode, 1);
  // The system's own reason follows.
  EXPECT_NE(r.out.find("Cannot read DAT file missing.dat: cannot open it: "), std::string::npos) << r.out;
}

TEST(Dat, TheWordAloneIsAModifier) {
  TestTree tree;
  // A dat= word without a mode gives exit code 2, both with a path and with none.
  EXPECT_EQ(tree.run({"dat=set.dat"}).exitCode, 2);
  EXPECT_EQ(tree.run({"dat="}).exitCode, 2);
}

}  // namespace
