// The audit reports and the MESS export: no folder walked, no file touched.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"

namespace {

// Counts newline characters only, so a last line with no trailing newline is not counted.
std::size_t countLines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Reports, AuditReportsRunInOrderAndTouchNothing) {
  TestTree tree;
  writeFile(tree.work("game.a78"), makeA78Image(16512, colorSelectorCrc));
  // The info file uses CRLF line endings; one wildcard pattern plus one literal pattern are
  // matched against the built-in table.
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\r\n*ABCDEFGHIJKLMNOPQRSTUVW:Main\r\n(PD):Homebrew\r\n");
  RunResult r = tree.run({"audit5"});
  EXPECT_EQ(r.exitCode, 0);
  // Compares from the first "\nStats:" onward; if it is absent, find gives npos and substr throws
  // std::out_of_range, failing the test.
  std::string out = r.out.substr(r.out.find("\nStats:"));
  // The counts add up: 124 matched plus 0 matched plus 6 unmatched gives the 130 entries.
  EXPECT_EQ(out,
            "\nStats: 130 entries, 15 redumps, 0 hacks/trainers, 8 bad/overdumps\n"
            "\n Matches  Pattern\n\n"
            "  124     *ABCDEFGHIJKLMNOPQRSTUVW\n"
            "    0     (PD)\n"
            "\n6 Unmatched Entries (use audit2 to list)\n");
  // The work folder still holds only game.a78, so audit5 created, moved and renamed nothing.
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"game.a78"}));

  r = tree.run({"audit1"});
  EXPECT_NE(r.out.find("Joliet CD filename length errors:\nNo errors found\n"), std::string::npos);
  r = tree.run({"audit2"});
  EXPECT_NE(r.out.find("Unmatched listings in NuvoInfo.cfg\n"
                       "3D Asteroids (19xx) (Atari) (Prototype) [a1]\n"
                       "3D Asteroids (19xx) (Atari) (Prototype)\n"
                       "Xenophobe (1989) (Atari) (PAL)\n"),
            std::string::npos)
      << r.out;
}

TEST(Reports, AuditTwoWithoutAnInfoFile) {
  TestTree tree;
  RunResult r = tree.run({"audit2"});
  std::size_t cannotOpen = r.out.find("Cannot open ");
  ASSERT_NE(cannotOpen, std::string::npos);
  // Searching again from one past the first hit requires the message to appear at least twice.
  EXPECT_NE(r.out.find("Cannot open ", cannotOpen + 1), std::string::npos);  // tried again by the report
  EXPECT_NE(r.out.find("NuvoInfo.cfg not found or no entries for [A7800]\n"), std::string::npos);
}

TEST(Reports, BracketReportsListGroupsAndQuietHidesThem) {
  TestTree tree;
  RunResult r = tree.run({"audit3", "audit4"});
  std::string out = r.out.substr(r.out.find("(19xx)\n"));
  // rfind with position 0 returns 0 only when the text starts with the given prefix.
  EXPECT_EQ(out.rfind("(19xx)\n(Atari)\n(Prototype)\n(19xx)\n(Atari)\n", 0), 0u);
  EXPECT_EQ(out.find("unmatched"), std::string::npos);
  EXPECT_NE(out.find("[a1]\n"), std::string::npos);
  // quiet empties standard output, while logmsgs still sends the report to 7800Msgs.txt.
  r = tree.run({"audit3", "quiet", "logmsgs"});
  EXPECT_EQ(r.out, "");
  EXPECT_NE(readFile(tree.work("7800Msgs.txt")).find("Stats:"), std::string::npos);
}

TEST(Reports, MessExportIsTheOnlyStandardOutput) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n");
  // The length argument keeps the embedded zero bytes that a plain C-string constructor would stop
  // at.
  writeFile(tree.bin("Nuvo7800.db"), std::string("NUVO\0\0\0\x0a", 8));
  RunResult r = tree.run({"mess-crcs"});
  EXPECT_EQ(r.out.rfind(
            "# This MESS CRC file was generated from Pellowin's Nuvo databases (1.00)\n"
            "# Please keep this notice intact if editing this file\n"
            "# crc= Game Name | Year | Manufacturer | Emulation Status\n"
            "\n[a7800]\n"
            "6ddfb54c= 3D Asteroids (Atari) (Prototype) [a1] | 19xx | | \n", 0),
            0u) << r.out.substr(0, 300);
  // Five header lines (three "#" lines, the blank line and "[a7800]") plus one line for each of
  // the 130 table entries.
  EXPECT_EQ(countLines(r.out), 5u + 130u);
  for (const char* line : {"20c5db80= Ace of Aces (Atari) (PAL) | 1988 | | Issue: Flickering\n",
                           "0500e338= Tank Command (Froggo) | 1988 | | Known Bad Dump\n",
                           "ab3f631a= F-18 Hornet (Absolute){Issue: Hangs After Game Starts} | 1988 | | Known Bad Dump\n",
                           "75fc124f= Xevious (Atari) | 1987 | | \n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  RunResult whole = tree.run({"messcrclong"});
  EXPECT_NE(whole.out.find("0500e338= Tank Command (1988) (Froggo) [b1] |  | | Known Bad Dump\n"), std::string::npos);
  // Neither export run left any file in the work folder.
  EXPECT_TRUE(tree.listing().empty());
}

}  // namespace
