/*
 * Checks datContentsFrom and romNameExtension through tables of cases. oneRom builds a DAT with
 * one game and one rom for each case, and each test checks one derived field of the result.
 */
#include "app/dat_contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DatContents, RomNameExtensions) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"Game (USA).a78", ".a78"}, {"Game (USA).BIN", ".BIN"}, {"Game (v1.2)", ""},  {".a78", ""},
      {"Game.", ""},              {"Game.abcdef", ""},        {"Game.a-7", ""},     {"a.b.c", ".c"},
  };
  // Streaming c.name names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(romNameExtension(c.name), c.extension) << c.name;
}

// Gives one game and one entry with size 16384, CRC 1 and game index 0; only the header, game and
// rom names vary.
DatFile oneRom(const std::string& header, const std::string& game, const std::string& rom) {
  DatFile dat;
  dat.name = header;
  dat.games.push_back(game);
  dat.entries.push_back(DatEntry{16384, 1, 0});
  dat.romNames.push_back(rom);
  return dat;
}

// A rom is known by its own name without its extension, made safe; the
// game's name stands in for an empty one.
TEST(DatContents, DisplayNamesComeFromTheRoms) {
  const struct {
    const char* game;
    const char* rom;
    const char* display;
  } cases[] = {
      {"Game", "Game (Proto).a78", "Game (Proto)"},
      {"Game", "Sub/Dir: x.bin", "Sub_Dir_ x"},
      {"Game (v1.2)", "Game (v1.2)", "Game (v1.2)"},
      {"Game", "", "Game"},
      {"C:ON", ".a78", ".a78"},
      {"Game", "con.bin", "con_"},
  };
  for (const auto& c : cases) {
    // With the header "H", the file name "set.dat" never decides the database name here.
    DatContents contents = datContentsFrom(oneRom("H", c.game, c.rom), "set.dat");
    // The index 0 is the one rom's display name.
    EXPECT_STREQ(contents.displayNames.c_str(0), c.display) << c.rom;
  }
}

// Header names that had to be made safe or cut never share a database;
// names that are file names as they stand keep theirs.
TEST(DatContents, DatabaseNamesNeverCollide) {
  std::vector<std::string> bases;
  // The list mixes headers that safeFileName must change, one that is already a file name, and one
  // that gains " (DAT)".
  for (const char* header : {"..", "...", " ", "A:B", "A?B", "Atari - 7800", "nuvo7800"}) {
    bases.push_back(datContentsFrom(oneRom(header, "g", "r.a78"), "set.dat").databaseBase);
  }
  // Compares every pair once, with j always below i.
  for (std::size_t i = 0; i < bases.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(bases[i], bases[j]);
  }
  EXPECT_EQ(bases[5], "Atari - 7800");
  EXPECT_EQ(bases[6], "nuvo7800 (DAT)");
  EXPECT_EQ(bases[3].rfind("A_B (", 0), 0u) << bases[3];
  // An empty header falls back to the file's name, without its folder or extension.
  EXPECT_EQ(datContentsFrom(oneRom("", "g", "r.a78"), "dir/My Set.dat").databaseBase, "My Set");
}

TEST(DatContents, ExtensionsAndPrintableNames) {
  // The game's name holds ESC and a newline, and each of them must become "_".
  DatFile dat = oneRom("H", "Bad\x1b[31m\nName", "x.BIN");
  dat.games.push_back("Fine");
  dat.entries.push_back(DatEntry{1, 2, 1});
  dat.romNames.push_back("y.a78");
  DatContents contents = datContentsFrom(std::move(dat), "set.dat");
  // ".BIN" is lower-cased and joins after the leading ".a78".
  EXPECT_EQ(contents.imageExtensions, ".a78.bin");
  // Only the game with control bytes is listed; "Fine" is not.
  ASSERT_EQ(contents.printableGames.size(), 1u);
  EXPECT_EQ(contents.printableGames[0].name, "Bad_[31m_Name");
}

}  // namespace
