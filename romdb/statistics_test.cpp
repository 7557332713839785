#include "romdb/statistics.h"

#include <string>

#include <gtest/gtest.h>

#include "core/run_options.h"
#include "romdb/dat_table.h"
#include "romdb/known_roms.h"

namespace {

std::string statistics() {
  testing::internal::CaptureStdout();
  printStatistics();
  return testing::internal::GetCapturedStdout();
}

TEST(Statistics, LineForTheBuiltInTable) {
  runOptions = RunOptions{};
  initKnownRomArrays();
  EXPECT_EQ(statistics(), "\nStats: 130 entries, 15 redumps, 0 hacks/trainers, 8 bad/overdumps\n");
}

// Each class counts a name once, however many of its marks the name holds.
TEST(Statistics, ClassesOfDatNames) {
  runOptions = RunOptions{};
  DatTable table;
  table.gameNames = {"A [!]",         "B [h1]",   "C [t1][h2]", "D (Hack)", "E [b1][o1]",
                     "ZZZ_F",         "H [a] [!", "Hack I",     "G [!][b2] (Hack) ZZZ_ [t]"};
  for (std::uint32_t game = 0; game < table.gameNames.size(); ++game) table.roms.push_back(DatRom{1, game, game});
  useDatTable(std::move(table));
  initKnownRomArrays();
  EXPECT_EQ(statistics(), "\nStats: 9 entries (2 unclassed), 2 redumps, 4 hacks/trainers, 2 bad/overdumps\n");
}

TEST(Statistics, SilentInMessExport) {
  runOptions = RunOptions{};
  runOptions.messExport = true;
  EXPECT_EQ(statistics(), "");
}

}  // namespace
