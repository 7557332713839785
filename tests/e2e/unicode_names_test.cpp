// Names beyond ASCII: DAT game names, files and folders of the collection,
// the start folder and a DAT path on the command line. Every name inside
// the program is UTF-8, so the Windows build, which the system hands UTF-16,
// must end with exactly the bytes of the native build, on disk and in its
// output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "e2e_fixtures.h"
#include "support/dat_writer.h"

namespace {

using Names = std::vector<std::string>;


// "Cafe" with an e-acute (two bytes), katakana "famiri-" (three bytes each),
// katakana "ge-mu" ("game"), katakana "de-ta" ("data"), "Daten" with an
// a-umlaut, "Set" with a U-umlaut.
const std::string cafe = "Caf\xC3\xA9 (USA)";
const std::string family = "\xE3\x83\x95\xE3\x82\xA1\xE3\x83\x9F\xE3\x83\xAA\xE3\x83\xBC (Japan)";
const std::string game = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
const std::string data = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";
const std::string daten = "D\xC3\xA4ten";
const std::string setName = "Set \xC3\x9C";

DatFile datOf(const std::string& name, const std::vector<std::pair<std::string, std::string>>& games) {
  DatFile dat;
  dat.name = name;
  dat.version = "1";
  for (const auto& [gameName, image] : games) {
    dat.games.push_back(gameName);
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size())));
    dat.entries.push_back(DatEntry{image.size(), crc, static_cast<std::uint32_t>(dat.games.size() - 1)});
  }
  return dat;
}

// The DAT's names, in a DAT whose own path holds them too, become the file
// names byte for byte; the lists, the changes log, the console and the
// per-DAT database name them in UTF-8 as well.
TEST(UnicodeNames, DatNamesBecomeExactlyTheseFileNames) {
  for (bool xml : {true, false}) {
    TestTree tree;
    writeFile(tree.work("a.a78"), colorImage);
    writeFile(tree.work("b.a78.gz"), gzipBytes(sensoImage));
    DatFile dat = datOf(setName, {{cafe, colorImage}, {family, sensoImage}});
    std::string datPath = daten + "/" + data + (xml ? ".xml" : ".dat");
    writeFile(tree.root() + "/" + datPath, xml ? xmlDatText(dat) : textDatText(dat));

    RunResult r = tree.run({"rename", "changes", "dat=../" + datPath});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Names expected = {"7800Have.txt", "7800Log.txt", "7800Miss.txt", "7800Ren/", "7800Ren/" + cafe + ".a78",
                      "7800Ren/" + family + ".gz"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree.listing(), expected) << r.out;
    EXPECT_EQ(readFile(tree.work("7800Have.txt")),
              " You have 2 of 2 known Atari 7800 ROMS (1.00)\n DAT: " + setName + "\n\n" + cafe + "\n" + family + "\n");
    std::string changes = "New: \"" + cafe + "\"  Old: \"a\"\nNew: \"" + family + "\"  Old: \"b.a78\"\n";
    EXPECT_EQ(readFile(tree.work("7800Log.txt")), changes);
    EXPECT_NE(r.out.find(changes), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(tree.stateFile(setName + ".db"))) << r.out;
  }
}

// Files and a folder of the collection, and the start folder itself, with
// such names: found by the walk, named in the scan log and on the console,
// listed, renamed, and the lists written into the start folder.
TEST(UnicodeNames, FilesAndFoldersAreFoundListedAndRenamed) {
  TestTree tree;
  std::string start = "work/" + daten;
  std::string at = tree.root() + "/" + start + "/";
  std::string sub = "\xC3\x9Cnter";  // "Unter" with a U-umlaut
  writeFile(at + game + ".a78", colorImage);
  writeFile(at + sub + "/" + game + ".a78.gz", gzipBytes(sensoImage));
  writeFile(at + family + ".a78", "too short");

  RunResult r = tree.run({"scand"}, start);
  // The walk goes in byte order: the folder's U-umlaut comes before katakana.
  EXPECT_EQ(readFile(at + "7800Scan.txt"), scanLine(senso2Crc, game + ".a78") + scanLine(colorSelectorCrc, game))
      << r.out;
  EXPECT_NE(r.out.find("Unrecognized image size in " + family + ".a78\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(withSeparators("Scanning .\\" + sub + "\\*.a78\n")), std::string::npos) << r.out;

  r = tree.run({"listd", "changes"}, start);
  EXPECT_NE(r.out.find("New: \"" + std::string(senso2) + "\"  Old: \"" + game + ".a78\"\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(at + "7800Have.txt"), " You have 2 of 130 known Atari 7800 ROMS (1.00)\n\n" +
                                                std::string(colorSelector) + "\n" + senso2 + "\n");

  r = tree.run({"rename", "changes"}, start);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("New: \"" + std::string(colorSelector) + "\"  Old: \"" + game + "\"\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(tree.listing(start),
            (Names{"7800DupesG.txt", "7800Have.txt", "7800Log.txt", "7800Miss.txt", "7800Ren/",
                   "7800Ren/" + std::string(colorSelector) + ".a78", "7800Scan.txt", sub + "/",
                   sub + "/" + game + ".a78.gz", family + ".a78"}));
}

// A DAT whose bytes are not UTF-8 (a Latin-1 e-acute, as old text DATs
// write it) is read as Latin-1: its names are UTF-8 like any other, and
// name the same file on every system.
TEST(UnicodeNames, ALatin1DatNamesItsFilesInUtf8) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("set.dat"), textDatText(datOf("Latin", {{"Caf\xE9 (Europe)", colorImage}})));
  RunResult r = tree.run({"rename", "dat=set.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(tree.listing(), (Names{"7800Have.txt", "7800Miss.txt", "7800Ren/", "7800Ren/Caf\xC3\xA9 (Europe).a78",
                                   "set.dat"}))
      << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), " You have 1 of 1 known Atari 7800 ROMS (1.00)\n DAT: Latin\n\n"
                                                 "Caf\xC3\xA9 (Europe)\n");
}

}  // namespace
