// Several DATs in one run (dat= given more than once): the set as it is
// published twice, once as a clrmamepro text DAT of headered A78 files and
// once as an XML DAT of the data without the header, each with its hashes.
// An image is matched against both, owns entries of both, is named by the
// first DAT given that has it, and each DAT keeps its own database, group
// of the lists and fixdat.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/rom_hashes.h"
#include "e2e_fixtures.h"

namespace {

// Alpha is in both DATs, Beta (a headerless dump) only in the headerless
// one, Gamma only in the headered one; each DAT lacks one more game.
const std::string alpha = makeUnknownA78Image(16512, 101);
const std::string betaDump = makeUnknownA78Image(32896, 102).substr(128);
const std::string gamma = makeUnknownA78Image(16512, 103);
const std::string lostA78 = makeUnknownA78Image(16512, 104);
const std::string lostBin = makeUnknownA78Image(16512, 105).substr(128);
// Alpha's data CRC-32 at Alpha's size, other bytes: with the same header
// its whole file's CRC-32 is Alpha's too. Only the hashes tell.
const std::string forgedAlpha = makeA78Image(16512, crcOf(alpha, 128), 7);

std::string hexOf(const std::string& bytes, unsigned kind) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return hashText(computeHashes(data, bytes.size(), kind), kind);
}

std::string crcText(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crcOf(bytes));
  return text;
}

// A rom as the libretro text DAT lists it: the whole headered file.
std::string textGame(const std::string& name, const std::string& file) {
  return "game (\n\tname \"" + name + "\"\n\trom ( name \"" + name + ".a78\" size " + std::to_string(file.size()) +
         " crc " + crcText(file) + " md5 " + hexOf(file, hashMd5) + " sha1 " + hexOf(file, hashSha1) + " )\n)\n\n";
}

// A rom as the no-intro XML DAT lists it: the data behind the header.
std::string xmlGame(const std::string& name, const std::string& file) {
  std::string data = file.compare(1, 9, "ATARI7800") == 0 ? file.substr(128) : file;
  return "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n\t\t<rom name=\"" + name +
         ".bin\" size=\"" + std::to_string(data.size()) + "\" crc=\"" + crcText(data) + "\" md5=\"" +
         hexOf(data, hashMd5) + "\" sha1=\"" + hexOf(data, hashSha1) + "\" sha256=\"" + hexOf(data, hashSha256) +
         "\"/>\n\t</game>\n";
}

std::string headeredDat(const std::string& name = "Atari - 7800 (A78)") {
  return "clrmamepro (\n\tname \"" + name + "\"\n\tdescription \"" + name + "\"\n)\n\n" +
         textGame("Alpha (USA)", alpha) + textGame("Gamma (USA)", gamma) + textGame("Lost A78 (USA)", lostA78);
}

std::string headerlessDat(const std::string& name = "Atari - 7800") {
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>" + name +
         "</name>\n\t\t<clrmamepro header=\"No-Intro_A7800.xml\"/>\n\t</header>\n" +
         xmlGame("Alpha (USA, Europe)", alpha) + xmlGame("Beta (Europe)", betaDump) +
         xmlGame("Lost Bin (Japan)", lostBin) + "</datafile>\n";
}

void writeCollection(TestTree& tree) {
  writeFile(tree.work("a.a78"), alpha);
  writeFile(tree.work("b.bin"), betaDump);
  writeFile(tree.work("c.a78"), gamma);
  writeFile(tree.work("u.a78"), makeUnknownA78Image(16512, 106));
  writeFile(tree.root() + "/a78.dat", headeredDat());
  writeFile(tree.root() + "/nointro.xml", headerlessDat());
}

TEST(SeveralDats, EachDatCountsInItsOwnGroupAndKeepsItsOwnDatabase) {
  TestTree tree;
  writeCollection(tree);
  RunResult r = tree.run({"list", "dat=../a78.dat", "dat=../nointro.xml", "fixdat"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 2 of 3 known Atari 7800 ROMS (1.00)\n DAT: Atari - 7800 (A78)\n\nAlpha (USA)\nGamma (USA)\n"
            "\n You have 2 of 3 known Atari 7800 ROMS (1.00)\n DAT: Atari - 7800\n\nAlpha (USA, Europe)\n"
            "Beta (Europe)\n");
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")),
            " You are missing 1 of 3 known Atari 7800 ROMS (1.00)\n DAT: Atari - 7800 (A78)\n\nLost A78 (USA)\n"
            "\n You are missing 1 of 3 known Atari 7800 ROMS (1.00)\n DAT: Atari - 7800\n\nLost Bin (Japan)\n");
  EXPECT_NE(r.out.find("You are missing 1 of 3 known Atari 7800 ROMS (1.00)\nDAT: Atari - 7800\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nStats: 6 entries"), std::string::npos) << r.out;
  // Each DAT's database holds its own two records (CRC-32 and size).
  EXPECT_EQ(readBytes(tree.stateFile("Atari - 7800 (A78).db")).size(), 8u + 2 * 8);
  EXPECT_EQ(readBytes(tree.stateFile("Atari - 7800.db")).size(), 8u + 2 * 8);
  EXPECT_FALSE(fileExists(tree.stateFile("Nuvo7800.db")));
  std::string a78Fix = readFile(tree.work("7800Miss (Atari - 7800 (A78)).dat"));
  std::string binFix = readFile(tree.work("7800Miss (Atari - 7800).dat"));
  EXPECT_NE(a78Fix.find("<rom name=\"Lost A78 (USA).a78\""), std::string::npos) << a78Fix;
  EXPECT_EQ(a78Fix.find("Lost Bin"), std::string::npos) << a78Fix;
  EXPECT_NE(binFix.find("sha256=\"" + hexOf(lostBin, hashSha256) + "\""), std::string::npos) << binFix;

  // Each database is found again; without them (NODB) each DAT finds its
  // own group of the Have list, alone or beside the other.
  r = tree.run({"list", "dat=../nointro.xml", "dat=../a78.dat"});
  EXPECT_NE(r.out.find("Found Atari - 7800.db, Ignoring 7800Have\nFound Atari - 7800 (A78).db, Ignoring 7800Have\n"),
            std::string::npos)
      << r.out;
  for (const char* name : {"a.a78", "b.bin", "c.a78"}) std::remove(tree.work(name).c_str());
  r = tree.run({"list", "NODB", "dat=../a78.dat"});
  EXPECT_NE(r.out.find("You have 2 of 3 known"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")),
            " You have 2 of 3 known Atari 7800 ROMS (1.00)\n DAT: Atari - 7800 (A78)\n\nAlpha (USA)\nGamma (USA)\n");
  // The built-in table reads none of it.
  r = tree.run({"list", "NODB"});
  EXPECT_NE(r.out.find("7800Have.txt lists another table's images: not read\n"), std::string::npos) << r.out;
}

// The first DAT given that has an image names it; a DAT without it leaves
// the name to the next. A forgery of Alpha's CRC-32 fails every DAT's
// hashes and stays where it is.
TEST(SeveralDats, TheFirstDatGivenThatHasAnImageNamesIt) {
  struct Case {
    std::vector<std::string> dats;
    std::string alphaName;
  };
  for (const Case& c : {Case{{"dat=../a78.dat", "dat=../nointro.xml"}, "Alpha (USA).a78"},
                        Case{{"dat=../nointro.xml", "dat=../a78.dat"}, "Alpha (USA, Europe).a78"}}) {
    TestTree tree;
    writeCollection(tree);
    writeFile(tree.work("forged.a78"), forgedAlpha);
    std::vector<std::string> words = {"rename"};
    words.insert(words.end(), c.dats.begin(), c.dats.end());
    RunResult r = tree.run(words);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> expected = {"7800Have.txt",
                                         "7800Miss.txt",
                                         "7800Ren/",
                                         "7800Ren/" + c.alphaName,
                                         "7800Ren/Beta (Europe).bin",
                                         "7800Ren/Gamma (USA).a78",
                                         "forged.a78",
                                         "u.a78"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree.listing(), expected) << r.out;
    EXPECT_NE(r.out.find("Hash mismatch: forged.a78 has the CRC-32 and size of "), std::string::npos) << r.out;
    EXPECT_EQ(readBytes(tree.work("forged.a78")), forgedAlpha);
    EXPECT_EQ(readBytes(tree.work("7800Ren/" + c.alphaName)), alpha);
    // Alpha is owned in both DATs, whichever named it.
    std::string have = readFile(tree.work("7800Have.txt"));
    EXPECT_NE(have.find("\nAlpha (USA)\n"), std::string::npos) << have;
    EXPECT_NE(have.find("\nAlpha (USA, Europe)\n"), std::string::npos) << have;
  }
}

// DATs of one header name would share one database: the run stops before
// it touches anything, whichever form each is in, and for the same file
// given twice.
TEST(SeveralDats, TwoOfOneHeaderNameAreRefused) {
  for (const char* second : {"dat=../again.dat", "dat=../nointro.xml"}) {
    TestTree tree;
    writeCollection(tree);
    writeFile(tree.root() + "/again.dat", headeredDat("ATARI - 7800"));
    RunResult r = tree.run({"rename", "dat=../nointro.xml", second});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(std::string("DAT files ../nointro.xml and ") + (second + 4) +
                         " have the same header name"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(tree.listing(), (std::vector<std::string>{"a.a78", "b.bin", "c.a78", "u.a78"})) << r.out;
  }
}

}  // namespace
