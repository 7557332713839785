#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/dat_reader.h"
#include "dat/dat_test_support.h"

namespace {

using namespace std::string_literals;

struct TextCase {
  const char* label;
  std::string text;
  std::string expected;  // describeDat of the result
};

const char* const fullTextDat =
    "clrmamepro (\n"
    "\tname \"Atari - 7800\"\n"
    "\tdescription \"Atari - 7800 (20240101)\"\n"
    "\tversion 20240101\n"
    "\tauthor \"one, two\"\n"
    "\tcomment \"game ( rom\"\n"
    ")\n"
    "\n"
    "emulator (\n"
    "\tname \"x\"\n"
    "\textra ( nested ( deeper ) \"quoted )\" )\n"
    ")\n"
    "\n"
    "game (\n"
    "\tname \"Asteroids (USA)\"\n"
    "\tdescription \"Asteroids (USA)\"\n"
    "\tyear 1987\n"
    "\tdeveloper \"Atari\"\n"
    "\tgenre Shooter\n"
    "\trom ( name \"Asteroids (USA).a78\" size 16512 crc DFB93F40 md5 0123 sha1 abcd )\n"
    ")\n"
    "\n"
    "GAME (\n"
    "\tNAME \"Demo\"\n"
    "\trelease ( name \"Demo\" region EUR )\n"
    "\tROM ( NAME Demo.a78 SIZE 0 Crc 0a43d1c5 )\n"
    "\trom ( name \"nosize.a78\" crc 12345678 )\n"
    "\trom ( name \"md5only.a78\" size 1 md5 0123 )\n"
    "\trom ( name \"flagged.a78\" size 2 crc 2 flags baddump )\n"
    "\trom ( name \"nodump.a78\" size 3 nodump )\n"
    "\trom ( name \"nested.a78\" size 8 crc 8 rom ( size 9 crc 9 ) )\n"
    ")\n"
    "machine ( name m rom ( name \"m.bin\" size 4 crc 4 ) )\n"
    "resource ( name r rom ( name \"r.bin\" size 5 crc 5 ) )\n"
    "game(name \"tight\"rom(name \"t.bin\" size 6 crc 6))\n"
    "game ( rom ( name \"before.bin\" size 7 crc 7 ) name \"named after\" )\n"
    "game ( name \"no roms\" )\n";

std::vector<TextCase> goodCases() {
  return {
      {"header, skipped blocks and keys, every kind of game block", fullTextDat,
       "Atari - 7800|Atari - 7800 (20240101)|20240101\n"
       "Asteroids (USA)/Asteroids (USA).a78 16512 dfb93f40\n"
       "Demo/Demo.a78 0 0a43d1c5\n"
       "Demo/flagged.a78 2 00000002\n"
       "Demo/nested.a78 8 00000008\n"
       "m/m.bin 4 00000004\n"
       "r/r.bin 5 00000005\n"
       "tight/t.bin 6 00000006\n"
       "named after/before.bin 7 00000007\n"},
      {"byte-order mark and CR LF",
       "\xEF\xBB\xBF" "clrmamepro (\r\n\tname \"CRLF\"\r\n)\r\ngame (\r\n\tname \"g\"\r\n"
       "\trom ( name \"r\" size 1 crc 1 )\r\n)\r\n",
       "CRLF||\ng/r 1 00000001\n"},
      {"quoted values keep blanks, tabs, parentheses and UTF-8; duplicates kept",
       "game ( name \"  Caf\xC3\xA9 (\tx) \" rom ( name \"a b\" size 18446744073709551615 crc 0 )\n"
       "rom ( name \"a b\" size 18446744073709551615 crc 00000000 ) )",
       "||\n  Caf\xC3\xA9 (\tx) /a b 18446744073709551615 00000000\n"
       "  Caf\xC3\xA9 (\tx) /a b 18446744073709551615 00000000\n"},
      {"no header, empty values", "game ( name \"\" rom ( name \"\" size 1 crc 1 ) )",
       "||\n/ 1 00000001\n"},
  };
}

TEST(TextDat, ReadsWhatDatWritersProduce) {
  for (const TextCase& c : goodCases()) {
    DatResult result = readDatText(readTextDat, c.text);
    ASSERT_TRUE(result.ok) << c.label << ": " << describeError(result);
    EXPECT_EQ(describeDat(result.dat), c.expected) << c.label;
  }
}

TEST(TextDat, GamesAreListedOncePerBlockThatHasEntries) {
  DatResult result = readDatText(readTextDat, fullTextDat);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.dat.games, (std::vector<std::string>{"Asteroids (USA)", "Demo", "m", "r",
                                                        "tight", "named after"}));
}

TEST(TextDat, RefusesWithLineAndReason) {
  const std::string game = "game (\n\tname g\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"game (\n\tname \"open\n\trom ( name x size 1 crc 1 )\n)", "line 2: unterminated quoted string"},
      {"game ( name \"open", "line 1: unterminated quoted string"},
      {"clrmamepro ( name x )\ngame (\n\tname g\n", "line 2: block is not closed"},
      {"clrmamepro ( name x )\ngame (\n\tname", "line 2: block is not closed"},
      {game + "\trom ( name r size 1", "line 3: block is not closed"},
      {"emulator (\n( (\n)", "line 1: block is not closed"},
      {"game ( name g )\n)", "line 2: expected a block name"},
      {"(", "line 1: expected a block name"},
      {"game ( name g )\nfoo bar", "line 2: expected '(' after a block name"},
      {"game", "line 1: expected '(' after a block name"},
      {game + "\t( x )\n)", "line 3: '(' without a key"},
      {game + "\trom ( name r size 12k crc 1 )\n)", "line 3: size is not a number"},
      {game + "\trom ( name r size -1 )\n)", "line 3: size is not a number"},
      {game + "\trom ( name r size \"\" )\n)", "line 3: size is not a number"},
      {game + "\trom ( name r size 18446744073709551616 crc 1 )\n)", "line 3: size is too large"},
      {game + "\trom ( name r size 1\n\tcrc 123456789 )\n)", "line 4: crc is not 1 to 8 hex digits"},
      {game + "\trom ( name r crc zz )\n)", "line 3: crc is not 1 to 8 hex digits"},
      {game + "\trom ( name r crc 0x12 )\n)", "line 3: crc is not 1 to 8 hex digits"},
      {"game (\n\trom ( name r size 1 crc 1 )\n)", "line 1: game without a name"},
      {game + "\tname h\n)", "line 3: name given twice"},
      {game + "\trom ( name r name s )\n)", "line 3: name given twice"},
      {game + "\trom ( name r size 1 size 2 )\n)", "line 3: size given twice"},
      {game + "\trom ( name r crc 1 crc 2 )\n)", "line 3: crc given twice"},
      {game + "\trom ( size 1 crc 1 )\n)", "line 3: rom without a name"},
      {game + "\trom x\n)", "line 3: expected '(' after rom"},
      {game + "\trom ( name r size )\n)", "line 3: key without a value"},
      {"game ( name )", "line 1: key without a value"},
      {"clrmamepro ( version )", "line 1: key without a value"},
      {"game (\n\tname ( x )\n)", "line 2: expected a value, not '('"},
      {"game ( name \"a\x01" "b\" )", "line 1: control character in the file"},
      {"game ( name a\x7f\x1b )", "line 1: control character in the file"},
      {"game ( name \"a\0b\" )"s, "line 1: control character in the file"},
  };
  for (const auto& [text, expected] : cases) {
    DatResult result = readDatText(readTextDat, text);
    EXPECT_EQ(describeError(result), expected) << text;
    EXPECT_TRUE(result.dat.entries.empty() && result.dat.games.empty()) << text;
  }
}

TEST(TextDat, WrittenFileReadsBackTheSame) {
  DatResult first = readDatText(readTextDat, fullTextDat);
  ASSERT_TRUE(first.ok);
  DatResult again = readDatText(readTextDat, textDatText(first.dat));
  ASSERT_TRUE(again.ok) << describeError(again);
  EXPECT_EQ(describeDat(again.dat), describeDat(first.dat));
}

// Seeds for the text fuzz target (written only when NUVO_WRITE_SEEDS is set).
TEST(TextDat, WritesFuzzSeedsWhenAsked) {
  std::vector<std::pair<std::string, std::string>> seeds;
  int n = 0;
  for (const TextCase& c : goodCases()) seeds.push_back({"good" + std::to_string(n++) + ".dat", c.text});
  if (!writeDatSeeds("dat_text", seeds)) GTEST_SKIP() << "NUVO_WRITE_SEEDS not set";
}

}  // namespace
