#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/dat_test_support.h"
#include "dat/dat_text.h"
#include "tests/support/dat_samples.h"

namespace {

using namespace std::string_literals;

TEST(TextDat, ReadsWhatDatWritersProduce) {
  for (const DatSample& c : goodTextDats()) {
    DatResult result = readDatText(readTextDat, c.text);
    ASSERT_TRUE(result.ok) << c.label << ": " << describeError(result);
    EXPECT_EQ(describeDat(result.dat), c.expected) << c.label;
  }
}

TEST(TextDat, GamesAreListedOncePerBlockThatHasEntries) {
  DatResult result = readDatText(readTextDat, fullTextDat);
  ASSERT_TRUE(result.ok);
  // Names follow the order in which game blocks end, and a block appears only if it produced an
  // entry, so a game whose roms were all passed over adds no name.
  EXPECT_EQ(result.dat.games, (NameList{"Asteroids (USA)", "Demo", "m", "r", "tight", "named after"}));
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
    // readTextDat resets *dat on failure, so entries read before the fault never remain in the
    // result.
    EXPECT_TRUE(result.dat.entries.empty() && result.dat.games.empty()) << text;
  }
}

TEST(TextDat, WrittenFileReadsBackTheSame) {
  DatResult first = readDatText(readTextDat, fullTextDat);
  ASSERT_TRUE(first.ok);
  // The DatFile is written back out as text, and reading that output must give the same
  // describeDat lines, header included.
  DatResult again = readDatText(readTextDat, textDatText(first.dat));
  ASSERT_TRUE(again.ok) << describeError(again);
  EXPECT_EQ(describeDat(again.dat), describeDat(first.dat));
}

}  // namespace
