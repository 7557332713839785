/*
 * Checks the name transformations and numbered names against worked examples: Joliet and FATX
 * cuts, the 60-character threshold, separators, bracket merging and the counting in the last two
 * characters of a path.
 */
#include "rename/name_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rename/file_moves.h"
#include "romdb/builtin_table.h"

namespace {

TEST(NameOptions, JolietExamples) {
  // In the second case, the name without blanks is 68 characters and merging the brackets makes it
  // 66, so its first 21 and last 36 are joined by ".." to make 59.
  const struct { const char* name; const char* expected; } cases[] = {
      {"Alpha Beta Gamma Delta Epsilon Zeta (1990) (Atari) (PAL) [a1][b2]",
       "AlphaBetaGammaDeltaEpsilonZeta(1990)(Atari)(PAL)[a1][b2]"},
      {"Alphabetagammadeltaepsilonzetaetathetaiota (1990) (Atari) (PAL) [a1][b2]",
       "Alphabetagammadeltaep..etathetaiota(1990)(Atari)(PAL)[a1b2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(jolietName(c.name), c.expected);
}

TEST(NameOptions, JolietOnlyAboveSixtyCharacters) {
  RunOptions options;
  options.forceJoliet = true;
  char sixty[nameBufferSize], sixtyOne[nameBufferSize];
  // Sixty characters with one blank is not above the threshold, so it comes back unchanged, blank
  // and all. The next name is 61, so both blanks go and the 59 left fit without a cut.
  std::strcpy(sixty, (std::string(30, 'a') + " " + std::string(29, 'b')).c_str());
  std::strcpy(sixtyOne, (std::string(30, 'a') + " " + std::string(15, 'b') + " " + std::string(14, 'c')).c_str());
  EXPECT_EQ(std::string(applyNameOptions(sixty, options)).size(), 60u);  // blanks kept
  EXPECT_EQ(std::string(applyNameOptions(sixtyOne, options)), std::string(30, 'a') + std::string(15, 'b') + std::string(14, 'c'));
}

TEST(NameOptions, FatxExamplesFromTheTable) {
  // Without blanks, the "Title Match" name is 43 characters, so its first 25 and last 13 are kept.
  // The last case fits in 38 and keeps its blanks.
  const struct { const char* name; const char* expected; } cases[] = {
      {"Symbolic Debug Monitor & Downloader (1988) (Atari) [a1]", "SymbolicDebugMonitor&Down8)(Atari)[a1]"},
      {"Title Match Pro Wrestling (1989) (Absolute) (PAL)", "TitleMatchProWrestling(19bsolute)(PAL)"},
      {"Barnyard Blaster (1988) (Atari) (PAL) [!]", "BarnyardBlaster(1988)(Atari)(PAL)[!]"},
      {"A+,;=B Short Name", "AB Short Name"},
  };
  for (const auto& c : cases) EXPECT_EQ(fatxName(c.name), c.expected);
  BuiltInTable table;
  int shortened = 0;
  for (int i = 0; i < knownRomCount; ++i) shortened += fatxName(table.displayName(i)) != table.displayName(i);
  EXPECT_EQ(shortened, 26);
}

TEST(NameOptions, SeparatorAndBracketMerging) {
  RunOptions options;
  options.separatorGiven = true;
  options.separatorChar = '_';
  char name[nameBufferSize] = "Color Selector Demo (2003) (PD)";
  EXPECT_STREQ(applyNameOptions(name, options), "Color_Selector_Demo_(2003)_(PD)");
  options.noSeparator = true;
  char other[nameBufferSize] = "A B  C";
  applySeparator(other, options);
  EXPECT_STREQ(other, "ABC");
  // Because searches start again from the front, "x]][[y" loses both pairs in turn before the
  // groups after y merge.
  char brackets[] = "x]][[y[a][b][c]";
  mergeBracketGroups(brackets);
  EXPECT_STREQ(brackets, "xy[abc]");
  EXPECT_EQ(lowerCopy(".A78"), ".a78");
}

TEST(NumberedNames, CountUpInTheLastTwoCharacters) {
  const struct { const char* path; const char* next; } cases[] = {
      {"x.a78", "x.a79"}, {"x.a79", "x.a80"}, {"x.zip", "x.zi0"}, {"x.zi9", "x.z10"},
      {"x.z98", "x.z99"}, {"x.gz", "x.g0"},   {"x.g9", "x.10"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    EXPECT_TRUE(nextNumberedName(&path)) << c.path;
    EXPECT_EQ(path, c.next) << c.path;
  }
  testing::internal::CaptureStdout();
  std::string last = "x.a99";
  EXPECT_FALSE(nextNumberedName(&last));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of temp filenames!\n");
  // From .a78 the variants are .a79 to .a99: 21 names before the numbers run out.
  int variants = 0;
  for (std::string p = "x.a78"; nextNumberedName(&p);) ++variants;
  EXPECT_EQ(variants, 21);
}

}  // namespace
