/*
 * Tests that patternMatches works through a table of pattern and name pairs, and that matchPattern
 * and printPatternReport work on configurations that the InfoTest fixture reads into config and
 * matches against its table. Expected indexes and counts depend on that table's display names.
 */
#include "info/pattern_match.h"

#include <string>

#include "core/text.h"
#include "info/info_test_folder.h"

namespace {

TEST(PatternMatches, TableOfPatternsAndNames) {
  // A 120-character part checks that the whole pattern is used: a name of 119 a's and b would
  // match if the pattern were cut short after 99 characters.
  const std::string longPart(120, 'a');
  const struct {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      {"*0123456789", "3D Asteroids (19xx) (Atari)", true},
      {"*0123456789", "Ace of Aces (1988) (Atari)", false},
      {"*abc", "Ace of Aces", true},
      {"*abc", "ace of aces", true},
      {"*abc", "Dig Dug", false},
      {"*abc", "", false},
      {"*A*B", "*x", true},  // the set holds A, "*" and B
      {"*A*B", "Bob", true},
      {"*A*B", "Cat", false},
      {"(PAL)*(Prototype)", "Klax (Prototype) (PAL)", true},
      {"(PAL)*(Prototype)", "Klax (PAL)", false},
      {"(pal)", "Galaga (1987) (Atari) (PAL)", false},
      {"a", "Ace", false},
      {"a", "Snake", true},
      {"Ninja*", "Ninja Golf", true},
      {"Ninja*", "ninja golf", false},
      {"aa*aa", "aaa", true},  // parts may overlap
      {"*", "Anything", true},
      {"*", "", true},
      {"**", "*star", true},  // an initial set of "*" alone
      {"**", "Xevious", false},
      {longPart + "*b", longPart + "b", true},
      // A pattern longer than 99 characters is used whole, not cut short.
      {longPart + "*b", std::string(119, 'a') + "b", false},
  };
  for (const auto& c : cases) {
    // Each failing expectation names its pattern and name.
    SCOPED_TRACE(c.pattern + " / " + c.name);
    EXPECT_EQ(patternMatches(c.pattern.c_str(), c.name.c_str()), c.matches);
  }
}

class MatchPatternTest : public InfoTest {};

TEST_F(MatchPatternTest, FirstMatchWinsAndAnEmptyPatternStops) {
  readConfig(
      "[A7800]\n"
      "Flickering:Never\n"  // notes in braces are not part of the display name
      "(PAL):PAL\n"
      "Atari:Atari\n"
      ":stop\n"
      "*:All\n");
  // Entry 2 skips record 0, because notes in braces are left out of its display name, and takes
  // record 1, (PAL).
  EXPECT_EQ(matchPattern(config, table, 2), 1);   // Ace of Aces (1988) (Atari) (PAL)
  EXPECT_EQ(matchPattern(config, table, 3), 2);   // Ace of Aces (1988) (Atari)
  // No record before the empty pattern at index 3 matches, so the search stops there and "*" is
  // never reached.
  EXPECT_EQ(matchPattern(config, table, 36), -1);  // Double Dragon (1989) (Activision)
  // A config that is not loaded matches nothing, even for an entry that matched above.
  config.loaded = false;
  EXPECT_EQ(matchPattern(config, table, 2), -1);
}

// An entry with both (PAL) and (Prototype) counts only under (PAL), so the third record gets 0.
// The records after the empty pattern also get 0: here "*" shows 0, and the empty pattern gets no
// line. 49 + 7 + 74 = 130 entries.
TEST_F(MatchPatternTest, ReportCountsEachEntryOnce) {
  readConfig(
      "[A7800]\n"
      "(PAL):PAL\n"
      "(Prototype):Proto\n"
      "(PAL)*(Prototype):Never\n"
      ":stop\n"
      "*:All\n");
  testing::internal::CaptureStdout();
  printPatternReport(config, table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Matches  Pattern\n\n"
            "   49     (PAL)\n"
            "    7     (Prototype)\n"
            "    0     (PAL)*(Prototype)\n"
            "    0     *\n"
            "\n74 Unmatched Entries (use audit2 to list)\n");
}

// With no configuration read, no pattern lines appear and all 130 entries are unmatched.
TEST_F(MatchPatternTest, ReportWithoutInfoFile) {
  testing::internal::CaptureStdout();
  printPatternReport(config, table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Matches  Pattern\n\n\n130 Unmatched Entries (use audit2 to list)\n");
}

}  // namespace
