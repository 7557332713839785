/*
 * Tests for the MESS CRC list. The whole export of the built-in table is captured from standard
 * output, and single lines are built from hand-made entry texts through formatMessLine. The cases
 * show how the year group, bad-dump marks, "{...}" notes and a "<" change the name, year and
 * status columns, with and without whole names.
 */
#include "info/mess_export.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "romdb/builtin_table.h"

namespace {

class MessExportTest : public testing::Test {
 protected:
  std::string exportList() const {
    testing::internal::CaptureStdout();
    {
      // The inner braces end the MessageLog before the captured output is collected.
      MessageLog log(options.quiet, false, folders);
      exportMessCrcList(options, table);
    }
    return testing::internal::GetCapturedStdout();
  }

  std::string lineFor(const char* entryText) const {
    // 600 bytes, the export's own line size, so none of the expected lines here is cut.
    char line[600];
    formatMessLine(entryText, options.messWholeNames, line, sizeof line);
    return line;
  }

  RunOptions options;
  RunFolders folders;
  BuiltInTable table;
};

TEST_F(MessExportTest, ListOfTheBuiltInTable) {
  std::string list = exportList();
  const std::string head =
      "# This MESS CRC file was generated from Pellowin's Nuvo databases (1.00)\n"
      "# Please keep this notice intact if editing this file\n"
      "# crc= Game Name | Year | Manufacturer | Emulation Status\n"
      "\n"
      "[a7800]\n"
      "6ddfb54c= 3D Asteroids (Atari) (Prototype) [a1] | 19xx | | \n"
      "8c610e0f= 3D Asteroids (Atari) (Prototype) | 19xx | | \n"
      "20c5db80= Ace of Aces (Atari) (PAL) | 1988 | | Issue: Flickering\n";
  EXPECT_EQ(list.substr(0, head.size()), head);
  // Each expected line starts with "\n", so it must match a whole line. The F-18 line shows that a
  // bad-dump mark wins over a note: the "{...}" stays in the name and the status is the bad-dump
  // text.
  for (const char* line : {
           "\nab3f631a= F-18 Hornet (Absolute){Issue: Hangs After Game Starts} | 1988 | | Known Bad Dump\n",
           "\n0500e338= Tank Command (Froggo) | 1988 | | Known Bad Dump\n",
           "\nd98bc2f8= Color Selector Demo (PD) | 2003 | | \n",
           "\n25325142= Senso 7800 DX2 (Tavin Orlek) (PD) | 2001 | | \n",
       }) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
  // Five lines come before the entries: three comment lines, the empty line and "[a7800]". After
  // them comes one line per table entry.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5 + knownRomCount);
  const std::string last = "\n75fc124f= Xevious (Atari) | 1987 | | \n";
  EXPECT_EQ(list.substr(list.size() - last.size()), last);
}

TEST_F(MessExportTest, WholeNamesKeepYearAndMark) {
  // Whole names keep the year group and any mark in the name, leaving the year column empty, but a
  // "{...}" note is still moved to the status and cut from the name.
  options.messWholeNames = true;
  const struct {
    const char* entry;
    const char* line;
  } cases[] = {
      {"6ddfb54c 3D Asteroids (19xx) (Atari) (Prototype) [a1]",
       "6ddfb54c= 3D Asteroids (19xx) (Atari) (Prototype) [a1] |  | | \n"},
      {"ab3f631a F-18 Hornet (1988) (Absolute) [b1]{Issue: Hangs After Game Starts}",
       "ab3f631a= F-18 Hornet (1988) (Absolute) [b1]{Issue: Hangs After Game Starts} |  | | Known Bad Dump\n"},
      {"20c5db80 Ace of Aces (1988) (Atari) (PAL){Issue: Flickering}",
       "20c5db80= Ace of Aces (1988) (Atari) (PAL) |  | | Issue: Flickering\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(lineFor(c.entry), c.line);
}

TEST_F(MessExportTest, UnusualNames) {
  // "(2004)" is not among the years looked for. "(1987-88)" has its ")" at offset 8 and gives
  // seven characters. A group at the very start has no blank before it, leaving " First". An
  // unclosed "{" keeps the blank before it. A "<" cuts the name before the year is searched, so
  // both year and mark are lost. "Mid[b2]" has no blank before its mark. Eight digits alone give
  // an empty name.
  const struct {
    const char* entry;
    const char* line;
  } cases[] = {
      {"00000001 Late (2004) (PD)", "00000001= Late (2004) (PD) |  | | \n"},
      {"00000002 Span (1987-88) (X)", "00000002= Span (X) | 1987-88 | | \n"},
      {"00000003 Odd (19 (1990)", "00000003= Odd (19 (1990) |  | | \n"},  // only the first "(19" counts
      {"00000004 Cut (19", "00000004= Cut (19 |  | | \n"},
      {"00000005 (1990) First", "00000005=  First | 1990 | | \n"},
      {"00000006 Open (1990) [b1", "00000006= Open | 1990 | | Known Bad Dump\n"},
      {"00000007 Open (1990) {Issue: none", "00000007= Open  | 1990 | | Issue: none\n"},
      {"00000008 Angle <x> (1990) [b1]", "00000008= Angle  |  | | \n"},
      {"00000009 Mid[b2] (1990) (X)", "00000009= Mid (X) | 1990 | | Known Bad Dump\n"},
      {"0000000a", "0000000a=  |  | | \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(lineFor(c.entry), c.line);
}

TEST_F(MessExportTest, QuietWithoutLogIsSilent) {
  // With quiet set, the whole export, header included, is expected to print nothing.
  options.quiet = true;
  EXPECT_EQ(exportList(), "");
}

}  // namespace
