#include "scan/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Where the terminal is wide enough, one line as it always was; where it
// is not, broken between parts, each line within the width.
TEST(WalkSummary, BrokenBetweenItsPartsToFitTheWidth) {
  FileCounts counts;
  counts.files = 50004;
  counts.identified = 40000;
  counts.unknown = 12;
  counts.failed = 3;
  counts.moved = 39000;
  counts.duplicates = 1000;
  const std::string whole =
      "50004 files looked at: 40000 images identified, 12 unknown, 3 damaged or unsupported, "
      "39000 moved or renamed, 1000 duplicates\n";
  EXPECT_EQ(walkSummaryText(counts, 200), whole);
  EXPECT_EQ(walkSummaryText(counts, whole.size() - 1), whole);
  EXPECT_EQ(walkSummaryText(counts, 59),
            "50004 files looked at: 40000 images identified, 12 unknown,\n"
            "3 damaged or unsupported, 39000 moved or renamed,\n"
            "1000 duplicates\n");
  // Narrower than a part: the part stands alone on its line, never cut.
  std::istringstream lines(walkSummaryText(counts, 10));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) ++count;
  EXPECT_EQ(count, 6);
}

}  // namespace
