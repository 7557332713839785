#include "rename/name_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/run_options.h"
#include "rename/rename.h"
#include "romdb/known_roms.h"

namespace {

TEST(NameOptions, JolietExamples) {
  const struct { const char* name; const char* expected; } cases[] = {
      {"Alpha Beta Gamma Delta Epsilon Zeta (1990) (Atari) (PAL) [a1][b2]",
       "AlphaBetaGammaDeltaEpsilonZeta(1990)(Atari)(PAL)[a1][b2]"},
      {"Alphabetagammadeltaepsilonzetaetathetaiota (1990) (Atari) (PAL) [a1][b2]",
       "Alphabetagammadeltaep..etathetaiota(1990)(Atari)(PAL)[a1b2]"},
  };
  for (const auto& c : cases) EXPECT_STREQ(jolietName(c.name), c.expected);
}

TEST(NameOptions, JolietOnlyAboveSixtyCharacters) {
  runOptions = RunOptions{};
  runOptions.forceJoliet = true;
  char sixty[nameBufferSize], sixtyOne[nameBufferSize];
  std::strcpy(sixty, (std::string(30, 'a') + " " + std::string(29, 'b')).c_str());
  std::strcpy(sixtyOne, (std::string(30, 'a') + " " + std::string(15, 'b') + " " + std::string(14, 'c')).c_str());
  EXPECT_EQ(std::string(applyNameOptions(sixty)).size(), 60u);  // blanks kept
  EXPECT_EQ(std::string(applyNameOptions(sixtyOne)), std::string(30, 'a') + std::string(15, 'b') + std::string(14, 'c'));
}

TEST(NameOptions, FatxExamplesFromTheTable) {
  const struct { const char* name; const char* expected; } cases[] = {
      {"Symbolic Debug Monitor & Downloader (1988) (Atari) [a1]", "SymbolicDebugMonitor&Down8)(Atari)[a1]"},
      {"Title Match Pro Wrestling (1989) (Absolute) (PAL)", "TitleMatchProWrestling(19bsolute)(PAL)"},
      {"Barnyard Blaster (1988) (Atari) (PAL) [!]", "BarnyardBlaster(1988)(Atari)(PAL)[!]"},
      {"A+,;=B Short Name", "AB Short Name"},
  };
  for (const auto& c : cases) EXPECT_STREQ(fatxName(c.name), c.expected);
  initKnownRomArrays();
  int shortened = 0;
  for (int i = 0; i < knownRomCount; ++i) shortened += std::strcmp(fatxName(displayName(i)), displayName(i)) != 0;
  EXPECT_EQ(shortened, 26);
}

TEST(NameOptions, SeparatorAndBracketMerging) {
  runOptions = RunOptions{};
  runOptions.separatorGiven = true;
  runOptions.separatorChar = '_';
  char name[nameBufferSize] = "Color Selector Demo (2003) (PD)";
  EXPECT_STREQ(applyNameOptions(name), "Color_Selector_Demo_(2003)_(PD)");
  runOptions.noSeparator = true;
  char other[nameBufferSize] = "A B  C";
  applySeparator(other);
  EXPECT_STREQ(other, "ABC");
  char brackets[] = "x]][[y[a][b][c]";
  mergeBracketGroups(brackets);
  EXPECT_STREQ(brackets, "xy[abc]");
  EXPECT_STREQ(lowerCopy(".A78"), ".a78");
}

TEST(NumberedNames, CountUpInTheLastTwoCharacters) {
  const struct { const char* path; const char* next; } cases[] = {
      {"x.a78", "x.a79"}, {"x.a79", "x.a80"}, {"x.zip", "x.zi0"}, {"x.zi9", "x.z10"},
      {"x.z98", "x.z99"}, {"x.gz", "x.g0"},   {"x.g9", "x.10"},
  };
  for (const auto& c : cases) EXPECT_STREQ(nextNumberedName(c.path), c.next) << c.path;
  testing::internal::CaptureStdout();
  EXPECT_EQ(nextNumberedName("x.a99"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of temp filenames!\n");
  int variants = 0;
  for (const char* p = "x.a78"; (p = nextNumberedName(p)) != nullptr;) ++variants;
  EXPECT_EQ(variants, 21);
}

}  // namespace
