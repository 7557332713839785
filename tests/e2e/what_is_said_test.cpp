// What a run says is true and whole, as a user sees it through a pipe and
// on a terminal: words that do nothing are named, no line is cut without
// its line end, the summary closes a terminal run within its width, no
// list of another table stands beside a DAT run's, copies are counted
// truly, the run's own files are no files of the collection, a folder that
// takes no files says why, and the fixdat is one well-formed DAT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixtures.h"
#include "support/shell_tools.h"

namespace {

const std::string ellipsis = "\xE2\x80\xA6";

// The output with the name of the tree's own root folder (the paths of the
// state folders hold it, in either system's form) made the same for every
// tree.
std::string withoutRoot(std::string text, const TestTree& tree) {
  const std::string root = tree.root().substr(tree.root().find_last_of('/') + 1);
  for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Everything a run prints on a terminal `columns` wide that is both its
// standard output and its error stream, in the order it came, "\r\n" read
// as "\n".
std::string runOnTerminal(const TestTree& tree, const std::vector<std::string>& args, int columns) {
  std::string command = "cd " + shellQuoted(tree.work()) +
                        " && unset NUVO7800_HOME XDG_CONFIG_HOME XDG_DATA_HOME && HOME=" + shellQuoted(tree.home()) +
                        " python3 -c \"import fcntl, os, pty, struct, subprocess, sys, termios\n"
                        "main, side = pty.openpty()\n"
                        "fcntl.ioctl(side, termios.TIOCSWINSZ, struct.pack('HHHH', 24, int(sys.argv[1]), 0, 0))\n"
                        "p = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=side, stderr=side)\n"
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
                        "p.wait()\n"
                        "sys.stdout.buffer.write(seen.replace(b'\\\\r\\\\n', b'\\\\n'))\" " +
                        std::to_string(columns) + " " + shellQuoted(tree.bin("nuvo7800"));
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  return commandOutput(command);
}

bool terminalAtHand(std::string* why) {
  if (underRunner()) *why = "wine does not give the program the terminal as a console";
  if (!haveTool("python3")) *why = "python3 is not installed: it gives the program a terminal";
  return why->empty();
}

const char* const twoGameDat =
    "<datafile><header><name>Set</name></header>"
    "<game name=\"One\"><rom name=\"One.a78\" size=\"100\" crc=\"00000001\"/></game>"
    "<game name=\"Two\"><rom name=\"Two.a78\" size=\"100\" crc=\"00000002\"/></game></datafile>\n";

// A word beyond the first set that does nothing in the mode given is named
// in one line on the error stream, right under the banner; everything else
// the run prints, writes and returns is what it is without the word.
TEST(WhatIsSaid, AWordThatDoesNothingIsNamed) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"list", "zip"}, "'zip' has no effect with 'list' and is ignored\n"},
      {{"audit1", "zip"}, "'zip' has no effect with 'audit' and is ignored\n"},
      {{"rename", "fixdat", "dat=set.dat"}, "'fixdat' has no effect with 'rename' and is ignored\n"},
  };
  for (const auto& [args, line] : cases) {
    TestTree with, without;
    for (const TestTree* tree : {&with, &without}) {
      writeFile(tree->work("x.a78"), colorImage);
      writeFile(tree->work("set.dat"), twoGameDat);
    }
    std::vector<std::string> fewer;
    for (const std::string& arg : args) {
      if (arg != "zip" && arg != "fixdat") fewer.push_back(arg);
    }
    RunResult said = with.run(args);
    RunResult plain = without.run(fewer);
    EXPECT_EQ(said.exitCode, plain.exitCode) << args[0];
    EXPECT_EQ(withoutRoot(said.out, with), withoutRoot(plain.out, without)) << args[0];
    std::size_t banner = plain.err.find('\n', plain.err.find('\n') + 1) + 1;
    EXPECT_EQ(said.err, plain.err.substr(0, banner) + line + plain.err.substr(banner)) << args[0];
    EXPECT_EQ(with.listing(), without.listing()) << args[0];
  }
}

// A DAT whose roms have many extensions: the Scanning line ends in "…" and
// its line end after the last extension that fits, and the next line
// starts a line of its own.
TEST(WhatIsSaid, ALongScanningLineEndsInAnEllipsisAndItsLineEnd) {
  TestTree tree;
  std::string games;
  for (int i = 0; i < 200; ++i) {
    char game[160];
    std::snprintf(game, sizeof game, "<game name=\"G%d\"><rom name=\"G%d.e%03d\" size=\"%d\" crc=\"%08x\"/></game>", i,
                  i, i, 1000 + i, i);
    games += game;
  }
  writeFile(tree.work("many.dat"), "<datafile><header><name>Many</name></header>" + games + "</datafile>\n");
  RunResult r = tree.run({"list", "dat=many.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string walk = afterPreamble(r.out);
  std::size_t end = walk.find('\n');
  std::string scanning = walk.substr(0, end);
  EXPECT_LE(scanning.size() + 1, 511u);
  ASSERT_GE(scanning.size(), 8u) << scanning;
  EXPECT_EQ(scanning.substr(scanning.size() - 8), ".e" + scanning.substr(scanning.size() - 6, 3) + ellipsis)
      << scanning;
  EXPECT_EQ(walk.substr(end + 1, 16), "You are missing ") << walk;
}

// On a terminal the summary comes after everything else the run prints,
// each of its lines within the terminal's width; through a pipe nothing of
// it appears and the rest is the same.
TEST(WhatIsSaid, TheSummaryClosesATerminalRunWithinItsWidth) {
  std::string why;
  if (!terminalAtHand(&why)) GTEST_SKIP() << why;
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  writeFile(tree.work("y.a78"), colorImage);
  writeFile(tree.work("u.a78"), makeUnknownA78Image(16512, 3));
  RunResult piped = tree.run({"list", "NODB"});
  ASSERT_EQ(piped.exitCode, 0) << piped.out;
  EXPECT_EQ((piped.out + piped.err).find("files looked at"), std::string::npos);
  for (const char* list : {"7800Have.txt", "7800Miss.txt", "7800DupesG.txt", "7800DupesL.txt"}) {
    std::remove(tree.work(list).c_str());
  }
  std::string seen = runOnTerminal(tree, {"list", "NODB"}, 40);
  const std::string before = piped.err + piped.out;
  ASSERT_EQ(seen.substr(0, before.size()), before) << seen;
  std::string summary = seen.substr(before.size());
  EXPECT_EQ(summary,
            "3 files looked at: 2 images identified,\n"
            "1 unknown, 0 damaged or unsupported,\n"
            "0 moved or renamed, 1 duplicates\n");
  for (const std::string& line : linesOf(summary)) EXPECT_LT(line.size(), 40u) << line;
}

// A DAT run that owns nothing writes its own Have list, empty, so that the
// built-in table's list does not stand beside the DAT's Miss list.
TEST(WhatIsSaid, ADatRunOwningNothingWritesItsOwnEmptyHaveList) {
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  writeFile(tree.work("set.dat"), twoGameDat);
  ASSERT_EQ(tree.run({"list"}).exitCode, 0);
  RunResult r = tree.run({"list", "dat=set.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("You are missing 2 of 2 known Atari 7800 ROMS (1.00)\n\n"
                       "You have 0 of 2 known Atari 7800 ROMS (1.00)\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), " You have 0 of 2 known Atari 7800 ROMS (1.00)\n DAT: Set\n\n");
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), " You are missing 2 of 2 known Atari 7800 ROMS (1.00)\n\nOne\nTwo\n");
}

// More copies than an 8-bit counter holds are counted and listed truly.
TEST(WhatIsSaid, CopiesPast127AreCountedTruly) {
  TestTree tree;
  for (int i = 0; i < 130; ++i) writeFile(tree.work("c" + std::to_string(i) + ".a78"), colorImage);
  RunResult r = tree.run({"list"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string line = std::string(colorSelector) + " [130 copies]\n";
  EXPECT_NE(r.out.find("Multiple copies of the following were found (this session):\n" + line), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(tree.work("7800DupesL.txt")), line);
  EXPECT_EQ(readFile(tree.work("7800DupesG.txt")), line);
}

// The lists, logs and report a run writes in the start folder are not
// files of the collection: the next run neither counts nor reports them.
TEST(WhatIsSaid, TheRunsOwnFilesAreNotLookedAt) {
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  writeFile(tree.work("y.a78"), colorImage);
  writeFile(tree.work("notes.txt"), "mine");
  std::vector<std::string> reports;
  for (int run = 0; run < 2; ++run) {
    RunResult r = tree.run({"list", "report", "logmsgs", "changes"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    reports.push_back(readFile(tree.work("7800Report.csv")));
  }
  EXPECT_EQ(linesOf(reports[1]).size(), 4u) << reports[1];  // the header, x, y and notes
  for (const std::string& row : linesOf(reports[1])) {
    EXPECT_TRUE(row.rfind("path,", 0) == 0 || row.rfind("x.a78,", 0) == 0 || row.rfind("y.a78,", 0) == 0 ||
                row.rfind("notes.txt,", 0) == 0)
        << row;
  }
  std::string why;
  if (!terminalAtHand(&why)) GTEST_SKIP() << why;
  std::string seen = runOnTerminal(tree, {"list"}, 200);
  EXPECT_NE(seen.find("\n3 files looked at: 2 images identified,"), std::string::npos) << seen;
}

// An inplace run in a folder where no file can be made says which folder
// and why, and stops before it records anything.
TEST(WhatIsSaid, InplaceInAFolderThatTakesNoFilesSaysWhy) {
  if (underRunner()) GTEST_SKIP() << "wine does not keep a POSIX folder's permissions";
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  std::string out;
  if (geteuid() == 0) {
    // Permissions do not stop root: a read-only mount of the folder does.
    if (!haveTool("unshare") || commandOutput("unshare -m true 2>/dev/null && echo yes") != "yes\n") {
      GTEST_SKIP() << "running as root without mount namespaces: no folder can be made read-only";
    }
    std::string work = shellQuoted(tree.work());
    out = commandOutput("unshare -m sh -c \"mount --bind " + work + " " + work + " && mount -o remount,bind,ro " +
                        work + " " + work + " && cd " + work +
                        " && unset NUVO7800_HOME XDG_CONFIG_HOME XDG_DATA_HOME && HOME=" + shellQuoted(tree.home()) +
                        " " + shellQuoted(tree.bin("nuvo7800")) + " inplace 2>/dev/null; echo exit \\$?\"");
  } else {
    ASSERT_EQ(chmod(tree.work().c_str(), 0555), 0);
    RunResult r = tree.run({"inplace"});
    chmod(tree.work().c_str(), 0755);
    out = r.out + "exit " + std::to_string(r.exitCode) + "\n";
  }
  std::string walk = afterPreamble(out);
  std::string start = "Cannot rename in place in " + tree.root() + "/work: ";
  ASSERT_EQ(walk.find("Scanning ./*.a78\n" + start), 0u) << out;
  std::string reason = linesOf(walk)[1].substr(start.size());
  EXPECT_TRUE(reason == "Read-only file system ... stopping the run" ||
              reason == "Permission denied ... stopping the run")
      << reason;
  EXPECT_EQ(walk.substr(walk.size() - 7), "exit 1\n") << out;
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"x.a78"}));
}

// The fixdat: the DAT's games in the DAT's order, one game per name (a game
// the DAT names twice, for its .a78 and .bin forms, holds both roms).
TEST(WhatIsSaid, TheFixdatKeepsTheDatsOrderAndNamesEachGameOnce) {
  TestTree tree;
  writeFile(tree.work("set.dat"),
            "<datafile><header><name>Set</name></header>\n"
            "<game name=\"Zeta\"><rom name=\"Zeta.a78\" size=\"100\" crc=\"00000001\"/></game>\n"
            "<game name=\"Alpha\"><rom name=\"Alpha.a78\" size=\"100\" crc=\"ffffffff\"/></game>\n"
            "<game name=\"Mid\"><rom name=\"Mid.a78\" size=\"228\" crc=\"80000000\"/></game>\n"
            "<game name=\"Other\"><rom name=\"Other.a78\" size=\"100\" crc=\"00000002\"/></game>\n"
            "<game name=\"Mid\"><rom name=\"Mid.bin\" size=\"100\" crc=\"70000000\"/></game>\n"
            "</datafile>\n");
  RunResult r = tree.run({"list", "dat=set.dat", "fixdat"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string fixdat = readFile(tree.work("7800Miss.dat"));
  std::size_t games = fixdat.find("\t<game ");
  ASSERT_NE(games, std::string::npos) << fixdat;
  EXPECT_EQ(fixdat.substr(games),
            "\t<game name=\"Zeta\">\n\t\t<description>Zeta</description>\n"
            "\t\t<rom name=\"Zeta.a78\" size=\"100\" crc=\"00000001\"/>\n\t</game>\n"
            "\t<game name=\"Alpha\">\n\t\t<description>Alpha</description>\n"
            "\t\t<rom name=\"Alpha.a78\" size=\"100\" crc=\"ffffffff\"/>\n\t</game>\n"
            "\t<game name=\"Mid\">\n\t\t<description>Mid</description>\n"
            "\t\t<rom name=\"Mid.a78\" size=\"228\" crc=\"80000000\"/>\n"
            "\t\t<rom name=\"Mid.bin\" size=\"100\" crc=\"70000000\"/>\n\t</game>\n"
            "\t<game name=\"Other\">\n\t\t<description>Other</description>\n"
            "\t\t<rom name=\"Other.a78\" size=\"100\" crc=\"00000002\"/>\n\t</game>\n"
            "</datafile>\n");
}

// A fixdat made from a Latin-1 DAT, declared or not, is UTF-8 and
// well-formed XML.
TEST(WhatIsSaid, AFixdatFromALatin1DatIsWellFormedUtf8) {
  const std::vector<std::string> dats = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<datafile><header><name>Caf\xE9s</name></header>\n"
      "<game name=\"Caf\xE9 &amp; Cr\xE8me\"><rom name=\"Caf\xE9.a78\" size=\"100\" crc=\"00000001\"/></game>\n"
      "</datafile>\n",
      "clrmamepro ( name \"Caf\xE9s\" )\n"
      "game ( name \"Caf\xE9 & Cr\xE8me\" rom ( name \"Caf\xE9.a78\" size 100 crc 00000001 ) )\n",
  };
  for (const std::string& dat : dats) {
    TestTree tree;
    writeFile(tree.work("set.dat"), dat);
    RunResult r = tree.run({"list", "dat=set.dat", "fixdat"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string fixdat = readFile(tree.work("7800Miss.dat"));
    EXPECT_NE(fixdat.find("<name>Caf\xC3\xA9s (missing)</name>"), std::string::npos) << fixdat;
    EXPECT_NE(fixdat.find("<game name=\"Caf\xC3\xA9 &amp; Cr\xC3\xA8me\">"), std::string::npos) << fixdat;
    EXPECT_NE(fixdat.find("<rom name=\"Caf\xC3\xA9.a78\""), std::string::npos) << fixdat;
    if (!haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed: it checks the fixdat is well-formed";
    EXPECT_EQ(commandOutput("xmllint --noout " + shellQuoted(tree.work("7800Miss.dat")) + " 2>&1 && echo ok"),
              "ok\n");
  }
}

}  // namespace
