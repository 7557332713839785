// The usage screen, the help and version words, the conflict lines and
// unknown words, run as a user would, with their exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"

namespace {

// Version words print only this, on standard output; in a conflict run without them it leads the
// error stream instead.
const std::string banner =
    "Nuvo7800: Atari 7800 collection auditor and renamer V 1.00\n"
    "Keeps every cartridge image in its right name and place.\n";
// Printed on standard output after the banner when no word is given, after the whole help text,
// and after an unknown word's message.
const std::string stats = "\nStats: 130 entries, 15 redumps, 0 hacks/trainers, 8 bad/overdumps\n";

// Standard error carries this after no words or a conflict; only a help word puts it on standard
// output. The "Hit ENTER" line stays in the text, yet the run without a terminal must not wait on
// it.
const std::string usageText =
    "Usage: Nuvo7800\t[rename|move|scan[d]|scannew[d]|list[d]|audit[1|2|3|4|5]\n"
    "\t\t[changes[-]][changesnew[-]][quiet][dirs|inplace][deep][sepX]\n\n"
    "rename     = Rename files\n"
    "move       = Move files\n"
    "scan       = Generate listing of all files [w/dirs]\n"
    "scannew    = Generate listing of unknown files [w/dirs]\n"
    "list       = Lists files you have/need without renaming [w/dirs]\n"
    "audit      = Various reports (audit1 audit2 etc)\n"
    "inplace    = Renames files in same dir, not making 'Ren' dir\n"
    "changes    = Log rename/move operations (- reverses)\n"
    "changesnew = Log rename/move operations that change a filename\n"
    "dirs       = Rename/move to dirs using Nuvoinfo.cfg info\n"
    "quiet      = Suppress most non-error messages\n"
    "sepX       = Replaces space in filenames with char X ('nosep' removes spaces)\n"
    "deep       = Adds more detail to SCAN + SCAN known files\n"
    "force63    = Force all filenames into Joliet CD format\n"
    "forcexbox  = Force all filenames into XBOX FATX format\n"
    "logmsgs    = Log all msgs to file\n"
    "Hit ENTER to continue \n"
    "Several output files are created depending on selected options:\n\n"
    "Nuvo7800.db  = database of scanned ROMs\n"
    "7800Miss     = ROMs missing (if in rename/move/list mode)\n"
    "7800Have     = ROMS present (if in rename/move/list mode)\n"
    "7800Scan     = log of 'scan' and 'scannew'\n"
    "7800Log      = log of 'changes' and 'changesnew'\n"
    "7800Msgs     = log of all program msgs\n"
    "Nuvo_ZIP     = log of ZIP errors\n"
    "Nuvo_RAR     = log of RAR errors\n"
    "\n";

const std::string manualLine = "Every word, file and exit status: man nuvo7800, or README.md\n";

// Only help words print this, between the usage screen and the manual line.
const std::string moreWords =
    "Words beyond the screen above:\n"
    "dat=PATH   = Use a DAT file (or a ZIP holding one) instead of the built-in table\n"
    "report     = Also write 7800Report.csv, a row for every file and member looked at\n"
    "fixdat     = With list: also write 7800Miss.dat, a DAT of what is missing\n"
    "audit6     = Check the A78 header of every image found; findings in 7800Headers\n"
    "zip        = With rename, move, inplace or moveit: each known image as a TorrentZip\n"
    "preview    = With rename, move, inplace or moveit: say what the run would do, change nothing\n"
    "undo       = Take back the last run made in this folder\n"
    "purge      = With zip: remove packed sources for good instead of keeping them in 7800Trash\n"
    "--version  = Show the version and nothing else\n"
    "\n";

// These follow the usage screen on standard error, with exit status 2.
const std::string conflictLines =
    "Cannot use more than one of 'scan', 'list' or 'rename'\n"
    "and cannot mix 'sep' and 'nosep' or 'dirs' and 'inplace'\n";

// Expects exit status 2, banner and statistics on standard output, the screen on standard error,
// and an empty listing, so no list or database file is made.
TEST(Usage, NoArgumentsShowsUsageAndStatisticsWithoutWaiting) {
  TestTree tree;
  RunResult r = tree.run({});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, banner + stats);
  EXPECT_EQ(r.err, usageText);
  EXPECT_TRUE(tree.listing().empty());
}

// Help asked for is the answer: all of it on standard output, so that
// "nuvo7800 --help | less" shows it.
TEST(Usage, HelpWordsShowTheUsageScreenOnStandardOutputAndSucceed) {
  // The last case puts the help word after a mode and before an unknown word: help still wins,
  // with status 0. SCOPED_TRACE shows it as "rename".
  for (auto args : std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"/?"}, {"rename", "--help", "bogus"}}) {
    SCOPED_TRACE(args[0]);
    TestTree tree;
    RunResult r = tree.run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, banner + usageText + moreWords + manualLine + stats);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(tree.listing().empty());
  }
}

// Standard input is a pipe that nobody writes to and that stays open: the
// screen must not wait for a line from it.
TEST(Usage, UsageScreenNeverWaitsWithoutATerminal) {
  // Each case gives the words, the exit status and the exact error stream expected, one of each
  // outcome: usage error, help, conflict.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {{}, 2, usageText},
      {{"--help"}, 0, ""},
      {{"rename", "list"}, 2, banner + usageText + conflictLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    TestTree tree;
    RunSetup setup;
    setup.inputStaysOpen = true;
    // Allows more time when underRunner() holds; a run that outlives the limit fails the exit
    // status check rather than hanging the suite.
    setup.timeLimitSeconds = underRunner() ? 60 : 20;
    RunResult r = tree.run(c.args, setup);
    EXPECT_EQ(r.exitCode, c.exitCode);  // 124: cut off while waiting
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Usage, VersionWordsPrintOnlyTheBanner) {
  for (const char* word : {"version", "--version"}) {
    SCOPED_TRACE(word);
    TestTree tree;
    RunResult r = tree.run({word});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(tree.listing().empty());
    // A version run must not open or create the database in the state folder either.
    EXPECT_FALSE(fileExists(tree.stateFile("Nuvo7800.db")));
  }
}

TEST(Usage, TwoModesBringTheConflictLines) {
  // Beyond the named modes, audit counts as a mode against scan, and sep and nosep clash even
  // beside a single mode.
  for (auto args : std::vector<std::vector<std::string>>{
           {"rename", "list"}, {"scan", "rename"}, {"audit", "scan"}, {"move", "inplace"},
           {"dirs", "inplace"}, {"sep_", "nosep", "scan"}}) {
    TestTree tree;
    RunResult r = tree.run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, banner + usageText + conflictLines) << args[0];
    EXPECT_TRUE(tree.listing().empty());
  }
}

// Unlike a plain conflict, the banner stays on standard output here and only the usage and
// conflict lines go to the error stream.
TEST(Usage, VersionWithAModeConflictsWithTheBannerOnStandardOutput) {
  for (const char* word : {"version", "--version"}) {
    TestTree tree;
    RunResult r = tree.run({word, "rename"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, usageText + conflictLines);
  }
}

TEST(Usage, UnknownWordStopsParsingAndShowsUsage) {
  TestTree tree;
  // The word holds printf directives; the expected line shows them echoed literally. The "rename"
  // after it is never acted on, so no file appears.
  RunResult r = tree.run({"bogus%s%n", "rename"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "\n\nOption 'bogus%s%n' is unknown\n\n" + banner + stats);
  EXPECT_EQ(r.err, usageText);
  EXPECT_TRUE(tree.listing().empty());
}

TEST(Usage, QuietAndLogmsgsBeforeAnUnknownWord) {
  TestTree tree;
  // Quiet keeps the unknown-word message and statistics off standard output, while logmsgs, read
  // earlier, still writes them to 7800Msgs.txt.
  RunResult r = tree.run({"logmsgs", "quiet", "bogus"});
  EXPECT_EQ(r.out, banner);  // the banner is not a message
  EXPECT_EQ(readFile(tree.work("7800Msgs.txt")), "\n\nOption 'bogus' is unknown\n\n" + stats);
}

TEST(Usage, LongArgumentsAreHandled) {
  TestTree tree;
  // Windows limits a whole command line to 32767 characters.
  std::string huge(underRunner() ? 20000 : 100000, 'z');
  // Quiet leaves only the banner on standard output, even though the long word is unknown.
  RunResult r = tree.run({"quiet", huge});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, banner);
  // The first unknown word stops parsing, so the message names 'config' and the long word after it
  // is never judged.
  RunResult section = tree.run({"config", std::string(10000, 's'), "audit"});
  EXPECT_EQ(section.exitCode, 2);
  EXPECT_NE(section.out.find("Option 'config' is unknown"), std::string::npos);
}

}  // namespace
