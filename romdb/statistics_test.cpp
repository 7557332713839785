/*
 * Checks the statistics line by capturing what printStatistics writes to standard output: the
 * counts for the built-in table, how each class counts among DAT names, and silence in MESS
 * export.
 */
#include "romdb/statistics.h"

#include <string>

#include <gtest/gtest.h>

#include "romdb/builtin_table.h"
#include "romdb/dat_table.h"

namespace {

// The comparisons only work because the line reaches standard output, which this capture takes
// whole.
std::string statistics(const RunOptions& options, const RomTable& table) {
  testing::internal::CaptureStdout();
  printStatistics(options, table);
  return testing::internal::GetCapturedStdout();
}

TEST(Statistics, LineForTheBuiltInTable) {
  EXPECT_EQ(statistics(RunOptions{}, BuiltInTable()),
            "\nStats: 130 entries, 15 redumps, 0 hacks/trainers, 8 bad/overdumps\n");
}

// Each class counts a name once, however many of its marks the name holds.
TEST(Statistics, ClassesOfDatNames) {
  DatContents contents;
  // "H [a] [!" has an unclosed mark and "Hack I" no closing parenthesis, so neither counts; G
  // lands in all four classes, giving 2 redumps, 4 hacks, 2 bad and 2 unclassed.
  contents.gameNames = {"A [!]",         "B [h1]",   "C [t1][h2]", "D (Hack)", "E [b1][o1]",
                        "ZZZ_F",         "H [a] [!", "Hack I",     "G [!][b2] (Hack) ZZZ_ [t]"};
  for (std::uint32_t game = 0; game < contents.gameNames.size(); ++game) {
    contents.roms.push_back(DatRom{1, game, game});
  }
  EXPECT_EQ(statistics(RunOptions{}, DatTable(std::move(contents))),
            "\nStats: 9 entries (2 unclassed), 2 redumps, 4 hacks/trainers, 2 bad/overdumps\n");
}

// printStatistics returns before counting, so nothing at all is written.
TEST(Statistics, SilentInMessExport) {
  RunOptions options;
  options.messExport = true;
  EXPECT_EQ(statistics(options, BuiltInTable()), "");
}

}  // namespace
