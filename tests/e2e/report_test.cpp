// What a collector reads beside the program's own outputs: the per-file
// report, and on a terminal the closing summary, which never appears when
// the output goes to a pipe.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_fixtures.h"
#include "support/shell_tools.h"
#include "support/zip_writer.h"

namespace {

// The report read back by Python's own CSV reader, a row a line, fields
// between "|".
std::string reportRows(const std::string& path) {
  return commandOutput("python3 -c \"import csv, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "  for row in csv.reader(f):\n"
                       "    print('|'.join(row))\" " +
                       shellQuoted(path));
}

TEST(Report, ARowPerFileAndMemberReadBackAsCsv) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed: it reads the report back";
  TestTree tree;
  std::string known = makeA78Image(16512, colorSelectorCrc);
  // No Windows file name holds a double quote: the comma alone is quoted there.
  const std::string odd = underRunner() ? "a, 'quoted'.a78" : "a, \"quoted\".a78";
  writeFile(tree.work(odd), known);
  writeFile(tree.work("b.a78"), makeUnknownA78Image(16512, 4));
  writeFile(tree.work("notes.txt"), "hello");
  writeFile(tree.work("sub/pair.zip"), makeZip({{"one.a78", known}, {"two.a78", makeA78Image(16512, senso2Crc)}}));
  writeFile(tree.work("sub/broken.zip"), "PK not really");
  RunResult r = tree.run({"listd", "report"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  char colorCrc[9], sensoCrc[9];
  std::snprintf(colorCrc, sizeof colorCrc, "%08x", colorSelectorCrc);
  std::snprintf(sensoCrc, sizeof sensoCrc, "%08x", senso2Crc);
  std::string sub = withSeparators("sub\\");
  std::string rows = reportRows(tree.work("7800Report.csv"));
  EXPECT_NE(rows.find("path|member|container|size|data_crc|file_crc|status|entry|action|header|sha1|md5\n"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find(odd + "||plain|16512|" + std::string(colorCrc) + "|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|known|" + std::string(colorSelector) + "|counted|||\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("b.a78||plain|16512|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|unknown||none|||\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("notes.txt||plain||||skipped by extension||none|||\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find(sub + "pair.zip||zip|"), std::string::npos) << rows;
  EXPECT_NE(rows.find(sub + "pair.zip|one.a78|zip|16512|" + std::string(colorCrc)), std::string::npos) << rows;
  EXPECT_NE(rows.find("|duplicate|" + std::string(colorSelector) + "|counted|||\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find(sub + "pair.zip|two.a78|zip|16512|" + std::string(sensoCrc)), std::string::npos) << rows;
  EXPECT_NE(rows.find(sub + "broken.zip||zip|13|||damaged||none|||\n"), std::string::npos) << rows;
}

// A rename run's report names where each file went.
TEST(Report, TheActionIsTheNewPath) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed: it reads the report back";
  TestTree tree;
  writeFile(tree.work("x.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("y.a78"), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"rename", "report"});
  std::string rows = reportRows(tree.work("7800Report.csv"));
  std::string target = withSeparators("7800Ren\\") + colorSelector + ".a78";
  std::string duplicate = withSeparators("7800Dupes\\") + colorSelector + ".a78";
  EXPECT_NE(rows.find("x.a78||plain|16512|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|known|" + std::string(colorSelector) + "|" + target + "|||\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|duplicate|" + std::string(colorSelector) + "|" + duplicate + "|||\n"), std::string::npos)
      << rows;
}

// The summary is for a person at a terminal: on one it closes the walk, in
// a pipe it never appears, and standard output is the same either way.
TEST(Report, TheSummaryAppearsOnATerminalOnly) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed: it gives the program a terminal";
  if (underRunner()) GTEST_SKIP() << "wine does not give the program the terminal as a console";
  TestTree tree;
  writeFile(tree.work("x.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work("y.a78"), makeUnknownA78Image(16512, 2));
  RunResult piped = tree.run({"scan"});
  EXPECT_EQ(piped.err.find("files looked at"), std::string::npos) << piped.err;
  // Standard error on a pseudo-terminal, standard output still a pipe.
  std::string onTerminal = commandOutput(
      "cd " + shellQuoted(tree.work()) + " && HOME=" + shellQuoted(tree.home()) +
      " python3 -c \"import os, pty, subprocess, sys\n"
      "main, side = pty.openpty()\n"
      "p = subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=side)\n"
      "os.close(side)\n"
      "seen = b''\n"
      "while True:\n"
      "  try:\n"
      "    chunk = os.read(main, 4096)\n"
      "  except OSError:\n"
      "    break\n"
      "  if not chunk:\n"
      "    break\n"
      "  seen += chunk\n"
      "sys.stdout.write(p.stdout.decode() + '=====' + seen.decode())\" " +
      shellQuoted(tree.bin("nuvo7800")) + " scan");
  std::size_t split = onTerminal.find("=====");
  ASSERT_NE(split, std::string::npos) << onTerminal;
  EXPECT_EQ(onTerminal.substr(0, split), piped.out);
  // The scan log of the first run is the program's own, not counted. A
  // terminal that does not tell its width gets lines of 79 columns at most.
  std::string summary = onTerminal.substr(split);
  summary.erase(std::remove(summary.begin(), summary.end(), '\r'), summary.end());
  EXPECT_NE(summary.find("2 files looked at: 1 images identified, 1 unknown, 0 damaged or unsupported,\n"
                         "0 moved or renamed, 0 duplicates\n"),
            std::string::npos)
      << onTerminal;
}

// A list run with fixdat writes a DAT of what is missing; given to the next
// run, it is the table of exactly those entries.
TEST(Report, TheFixdatIsADatOfWhatIsMissing) {
  TestTree tree;
  std::string have = makeA78Image(16512, colorSelectorCrc);
  writeFile(tree.work("x.a78"), have);
  writeFile(tree.work("set.dat"),
            "<datafile><header><name>Set</name></header>"
            "<game name=\"Have\"><rom name=\"Have.a78\" size=\"16384\" crc=\"d98bc2f8\"/></game>"
            "<game name=\"Lack &amp; Want\"><rom name=\"Lack.bin\" size=\"32768\" crc=\"12345678\"/>"
            "<rom name=\"Lack 2.bin\" size=\"8192\" crc=\"9abcdef0\"/></game></datafile>\n");
  RunResult r = tree.run({"list", "dat=set.dat", "fixdat"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string fixdat = readFile(tree.work("7800Miss.dat"));
  EXPECT_NE(fixdat.find("<name>Set (missing)</name>"), std::string::npos) << fixdat;
  EXPECT_NE(fixdat.find("<game name=\"Lack &amp; Want\">"), std::string::npos) << fixdat;
  EXPECT_EQ(fixdat.find("Have.a78"), std::string::npos) << fixdat;
  r = tree.run({"list", "dat=7800Miss.dat", "NODB"});
  EXPECT_NE(r.out.find("You are missing 2 of 2 known"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), " You are missing 2 of 2 known Atari 7800 ROMS (1.00)\n\nLack\nLack 2\n");
  // The built-in table lists no sizes: it says so and writes none.
  r = tree.run({"list", "fixdat"});
  EXPECT_NE(r.out.find("The built-in table lists no image sizes, which a DAT needs: 7800Miss.dat needs dat=, "
                       "not written\n"),
            std::string::npos)
      << r.out;
}

// A tidy run's archive rows say what became of each archive, and a row
// never names an archive the run put somewhere else.
TEST(Report, ArchiveRowsSayWhatBecameOfTheArchive) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed: it reads the report back";
  TestTree tree;
  std::string color = makeA78Image(16512, colorSelectorCrc), senso = makeA78Image(16512, senso2Crc);
  writeFile(tree.work("all.zip"), makeZip({{"a.a78", color, true}, {"b.a78", senso, true}}));
  writeFile(tree.work("mixed.zip"), makeZip({{"c.a78", color, true}, {"notes.txt", "x", true}}));
  writeFile(tree.work("odd.zip"), makeZip({{"d.a78", makeUnknownA78Image(16512, 3), true}}));
  RunResult r = tree.run({"move", "zip", "report"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string rows = reportRows(tree.work("7800Report.csv"));
  EXPECT_NE(rows.find("all.zip||zip|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|archive||removed: its 2 images were placed|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|archive||kept: it still holds notes.txt|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|archive||kept: none of its images was placed|"), std::string::npos) << rows;
  // Two games of one archive are two archives, neither a duplicate.
  EXPECT_NE(rows.find("all.zip|b.a78|zip|16512|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|known|" + std::string(senso2) + "|" + withSeparators("7800Ren\\b.zip|")), std::string::npos)
      << rows;
}

// In place, a file parked under a "{Nuvo}" name for the second walk is the
// file it was: its row gives where it went in the end, the messages its own
// name, and no row or message names the parking name.
TEST(Report, AParkedFileKeepsItsRowAndName) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed: it reads the report back";
  TestTree tree;
  std::string taken = std::string(colorSelector) + ".a78";
  writeFile(tree.work("a.a78"), makeA78Image(16512, colorSelectorCrc));
  writeFile(tree.work(taken), makeUnknownA78Image(16512, 6));  // an unknown image holds the name
  RunResult r = tree.run({"inplace", "report"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fileExists(tree.work("7800Dupes/" + taken))) << r.out;
  EXPECT_NE(r.out.find(withSeparators("File .\\" + taken + " already exists (Original: a.a78)\n")), std::string::npos)
      << r.out;
  std::string rows = reportRows(tree.work("7800Report.csv"));
  EXPECT_NE(rows.find("a.a78||plain|16512|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|duplicate|" + std::string(colorSelector) + "|" + withSeparators("7800Dupes\\" + taken + "|")),
            std::string::npos)
      << rows;
  for (const std::string& text : {r.out, rows}) {
    EXPECT_EQ(text.find("{Nuvo}"), std::string::npos) << text;
  }
}

}  // namespace
