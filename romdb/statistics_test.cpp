#include "romdb/statistics.h"

#include <string>

#include <gtest/gtest.h>

#include "core/run_options.h"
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

TEST(Statistics, SilentInMessExport) {
  runOptions = RunOptions{};
  runOptions.messExport = true;
  EXPECT_EQ(statistics(), "");
}

}  // namespace
