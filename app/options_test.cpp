/*
 * Checks the command-line parser and the two functions that read its result, mostly through tables
 * of word lists. Each row goes through parse(), which puts a program name in front, keeps the
 * resulting RunOptions in the file-wide runOptions and returns whether every word was known. The
 * row's mode count is checked only after a successful parse, while its optional predicate runs
 * either way, so a failed parse can still be checked for the words read before the unknown one.
 * The message tests call parseOptions directly and compare the joined messages.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One table row: the words without the program name, whether the parse should succeed, the
// expected countRunModes result and an optional predicate on the options.
struct ParseCase {
  std::vector<const char*> args;
  bool parsed;
  int modes;  // run-mode count (after a successful parse)
  // May be nullptr, and then only the parse result and the mode count are checked.
  std::function<bool(const RunOptions&)> check;
};

// The DATs given, in order.
bool datsAre(const RunOptions& o, const std::vector<std::string>& paths) {
  // The paths are copied into a vector before comparing, so order and repeats both count:
  // {"b.xml", "a.dat"} does not match {"a.dat", "b.xml"}.
  return std::vector<std::string>(o.datPaths.begin(), o.datPaths.end()) == paths;
}

// The options of the last parse.
RunOptions runOptions;

// args is taken by value, so putting the program name in front leaves the caller's list alone; the
// options are kept even when the parse fails.
bool parse(std::vector<const char*> args) {
  // parseOptions skips argv[0], so without this the first real word would be lost.
  args.insert(args.begin(), "nuvo7800");
  CommandLine line = parseOptions(static_cast<int>(args.size()), args.data());
  runOptions = line.options;
  return line.parsed;
}

// Everything the parse has to say, as the driver logs it.
std::string said(const CommandLine& line) {
  // The messages are joined with nothing between them because each one carries its own newlines,
  // as the expected texts below show.
  std::string text;
  for (const std::string& message : line.messages) text += message;
  return text;
}

// Each row shows one rule through its numbers. With {"move", "inplace"}, move sets renameFiles
// (one mode) and the conflict adds two, giving 3. "DAT=list" gives 0 because "list" is only the
// path. In {"config", "rename", "list"}, "rename" is taken as the section name. A trailing
// "config" with no name is unknown, and the tag stays "[A7800]".
TEST(ParseOptions, ArgumentListsSetTheirFields) {
  // Help rows show that parsing stops at the help word: in {"rename", "-h", "bogus"} the parse
  // succeeds because "bogus" is never read. In {"bogus", "--help"} the help word is never reached.
  // After "config", "--help" is only the section name.
  const std::vector<ParseCase> cases = {
      {{"RENAME"}, true, 1, [](auto& o) { return o.renameFiles && !o.moveFiles; }},
      {{"ren"}, true, 1, [](auto& o) { return o.renameFiles; }},
      {{"rune"}, true, 1, [](auto& o) { return o.renameFiles; }},
      {{"quiet", "rename"}, true, 1, [](auto& o) { return o.quiet && o.renameFiles; }},
      {{"q", "quick", "scan"}, true, 1, [](auto& o) { return o.quiet && o.scan; }},
      {{"listd"}, true, 1, [](auto& o) { return o.list && o.listSubdirs; }},
      {{"sepn"}, true, 1, [](auto& o) { return o.scan && o.separatorGiven && o.separatorChar == 'n'; }},
      {{"scann"}, true, 1, [](auto& o) { return o.scan && o.scanNewOnly && !o.scanSubdirs; }},
      {{"scannewd"}, true, 1, [](auto& o) { return o.scan && o.scanNewOnly && o.scanSubdirs; }},
      {{"scand"}, true, 1, [](auto& o) { return o.scan && o.scanSubdirs && !o.scanNewOnly; }},
      {{"audit"}, true, 1, [](auto& o) { return o.audit && o.auditReport1 && !o.auditReport2; }},
      {{"audit3"}, true, 1, [](auto& o) { return o.audit && o.auditReport3 && !o.auditReport1; }},
      {{"audit9"}, true, 1, [](auto& o) { return o.audit && !o.auditReport1 && !o.auditReport5 && !o.auditReport6; }},
      {{"AUDIT6"}, true, 1, [](auto& o) { return o.audit && o.auditReport6 && !o.auditReport1; }},
      {{"audit", "audit6"}, true, 1, [](auto& o) { return o.auditReport1 && o.auditReport6; }},
      {{"audit6", "listd"}, true, 2, [](auto& o) { return o.auditReport6 && o.list; }},
      {{"audit2", "audit5"}, true, 1, [](auto& o) { return o.auditReport2 && o.auditReport5; }},
      {{"force63", "forcexbox", "list"}, true, 1, [](auto& o) { return o.forceXbox && !o.forceJoliet; }},
      {{"forcexbox", "force63", "list"}, true, 1, [](auto& o) { return o.forceJoliet && !o.forceXbox; }},
      {{"changes-", "list"}, true, 1, [](auto& o) { return o.changesLog && o.changesReverse && o.changesLogAll; }},
      {{"changesnew", "list"}, true, 1, [](auto& o) { return o.changesLog && !o.changesLogAll && !o.changesReverse; }},
      {{"changesnew-", "list"}, true, 1, [](auto& o) { return !o.changesLogAll && o.changesReverse; }},
      {{"move"}, true, 1, [](auto& o) { return o.moveFiles && o.renameFiles && !o.collectMode; }},
      {{"moveit"}, true, 1, [](auto& o) { return o.collectMode && o.moveFiles && o.scan && o.scanSubdirs && !o.renameFiles; }},
      {{"rename", "moveit"}, true, 1, [](auto& o) { return o.collectMode && !o.renameFiles; }},
      {{"inplace"}, true, 1, [](auto& o) { return o.inPlace && o.renameFiles; }},
      {{"rename", "move"}, true, 1, [](auto& o) { return o.moveFiles && o.renameFiles; }},
      {{"versiON"}, true, 1, [](auto& o) { return o.versionOnly; }},
      {{"mess-crcs"}, true, 1, [](auto& o) { return o.messExport && !o.messWholeNames; }},
      {{"messcrclong"}, true, 1, [](auto& o) { return o.messExport && o.messWholeNames; }},
      {{"NODB", "logmsgs", "dirs", "deep", "list"}, true, 1,
       [](auto& o) { return o.noDatabase && o.logMessages && o.infoDirs && o.deep && o.list; }},
      {{"config", "rename", "list"}, true, 1,
       [](auto& o) { return std::string(o.sectionTag) == "[rename]" && o.list && !o.renameFiles; }},
      {{"config", "A", "config", "B", "scan"}, true, 1, [](auto& o) { return std::string(o.sectionTag) == "[B]"; }},
      {{"sep_", "sep-", "scan"}, true, 1, [](auto& o) { return o.separatorChar == '-'; }},
      // Conflicts count two modes.
      {{"rename", "list"}, true, 2, nullptr},
      {{"scan", "rename"}, true, 2, nullptr},
      {{"audit", "scan"}, true, 2, nullptr},
      {{"version", "rename"}, true, 2, nullptr},
      {{"move", "inplace"}, true, 3, [](auto& o) { return o.optionConflict; }},
      {{"dirs", "inplace"}, true, 3, [](auto& o) { return o.optionConflict; }},
      {{"sep_", "nosep", "scan"}, true, 3, [](auto& o) { return o.optionConflict; }},
      {{"sep ", "nosep", "scan"}, true, 1, [](auto& o) { return !o.optionConflict && o.noSeparator; }},
      {{"moveit", "inplace"}, true, 4, [](auto& o) { return o.optionConflict; }},
      // "dat=PATH" in any case takes the rest of the word as the path and
      // is a modifier; no other rule sees it. "dat=" alone is unknown. Each
      // one given is kept, in order.
      {{"dat=x.dat", "list"}, true, 1, [](auto& o) { return o.list && datsAre(o, {"x.dat"}); }},
      {{"DAT=list"}, true, 0, [](auto& o) { return !o.list && datsAre(o, {"list"}); }},
      {{"Dat=d/ir s", "dirs"}, true, 0, [](auto& o) { return o.infoDirs && datsAre(o, {"d/ir s"}); }},
      {{"dat=b.xml", "list", "dat=a.dat"}, true, 1, [](auto& o) { return datsAre(o, {"b.xml", "a.dat"}); }},
      {{"dat="}, false, 0, [](auto& o) { return o.datPaths.empty(); }},
      {{"data=x"}, false, 0, nullptr},
      // Modifiers alone choose no mode.
      {{"dirs", "deep", "quiet"}, true, 0, nullptr},
      {{}, true, 0, nullptr},
      // Unknown words stop the parse.
      {{"renamed"}, false, 0, nullptr},
      {{"lists"}, false, 0, nullptr},
      {{"bogus", "rename"}, false, 0, [](auto& o) { return !o.renameFiles; }},
      {{"convert"}, false, 0, nullptr},
      {{"rename", "config"}, false, 0, [](auto& o) { return std::string(o.sectionTag) == "[A7800]"; }},
      {{"config", "", "rename"}, false, 0, nullptr},
      // Help and version words are taken whole and exactly; a help word
      // ends the parse, and only a word the parse reaches counts.
      {{"-h"}, true, 0, [](auto& o) { return o.helpRequested; }},
      {{"--help"}, true, 0, [](auto& o) { return o.helpRequested; }},
      {{"/?"}, true, 0, [](auto& o) { return o.helpRequested; }},
      {{"rename", "-h", "bogus"}, true, 1, [](auto& o) { return o.helpRequested && o.renameFiles; }},
      {{"bogus", "--help"}, false, 0, [](auto& o) { return !o.helpRequested; }},
      {{"config", "--help", "list"}, true, 1,
       [](auto& o) { return !o.helpRequested && std::string(o.sectionTag) == "[--help]"; }},
      {{"--version"}, true, 1, [](auto& o) { return o.versionOnly && !o.helpRequested; }},
      {{"--version", "rename"}, true, 2, nullptr},
      {{"zip", "rename"}, true, 1, [](auto& o) { return o.torrentZip && o.renameFiles && !o.report; }},
      {{"ZIP"}, true, 0, [](auto& o) { return o.torrentZip; }},  // a modifier alone
      {{"report", "listd"}, true, 1, [](auto& o) { return o.report && o.listSubdirs && !o.renameFiles; }},
      {{"FixDat", "list"}, true, 1, [](auto& o) { return o.fixDat && o.list; }},
      {{"zipper"}, false, 0, nullptr},
      {{"-H"}, false, 0, nullptr},
      {{"--HELP"}, false, 0, nullptr},
      {{"-help"}, false, 0, nullptr},
      {{"help"}, false, 0, nullptr},
      {{"/h"}, false, 0, nullptr},
      {{"--Version"}, false, 0, nullptr},
      {{"-version"}, false, 0, nullptr},
  };
  for (const ParseCase& c : cases) {
    std::string words;
    // The words are joined into the trace, so a failing expectation names the row it came from.
    for (const char* a : c.args) words += std::string(a) + " ";
    SCOPED_TRACE(words);
    EXPECT_EQ(parse(c.args), c.parsed);
    // Conflict rules are applied only after a successful parse, so a mode count after a failure
    // would mean nothing.
    if (c.parsed) {
      EXPECT_EQ(countRunModes(runOptions), c.modes);
    }
    // Runs for failed parses too, checking the options left by the words before the unknown one.
    if (c.check) {
      EXPECT_TRUE(c.check(runOptions));
    }
  }
}

// The unknown word must come back exactly as typed, with its percent signs kept as literal text
// and not taken as conversions.
TEST(ParseOptions, UnknownWordIsReportedAsTypedEvenWithPercentSigns) {
  const char* args[] = {"nuvo7800", "%s%n%d"};
  CommandLine line = parseOptions(2, args);
  EXPECT_FALSE(line.parsed);
  EXPECT_EQ(said(line), "\n\nOption '%s%n%d' is unknown\n\n");
}

// "convert" is still unknown, but it first gets its own explanation line ahead of the usual
// message.
TEST(ParseOptions, ConvertOptionExplainsAndIsUnknown) {
  const char* args[] = {"nuvo7800", "convert"};
  CommandLine line = parseOptions(2, args);
  EXPECT_FALSE(line.parsed);
  EXPECT_EQ(said(line), "Cannot convert this system to other formats\n\n\nOption 'convert' is unknown\n\n");
}

// The tag wraps the name in brackets, so 125 characters still fit and 126 do not; a name that does
// not fit makes the parse fail.
TEST(ParseOptions, SectionNamesThatDoNotFitAreRefused) {
  std::string longest(125, 'x'), tooLong(126, 'x');
  EXPECT_TRUE(parse({"config", longest.c_str(), "list"}));
  EXPECT_EQ(std::string(runOptions.sectionTag), "[" + longest + "]");
  // Far too long, and with no mode word after it, this must fail in the same way as the name that
  // is one character over.
  std::string huge(10000, 's');
  EXPECT_FALSE(parse({"config", tooLong.c_str(), "list"}));
  EXPECT_FALSE(parse({"config", huge.c_str()}));
  // A refused name leaves the tag at its default.
  EXPECT_EQ(std::string(runOptions.sectionTag), "[A7800]");
}

// The words beyond the first set are named where they would do nothing;
// where they act, and with the program's own words alone, nothing is said.
TEST(IdleWords, NamedWithTheModeWhereTheyDoNothing) {
  // Each row gives the words and the lines it expects, joined. The mode is named as the mode, not
  // as typed: "audit1" gives 'audit' and "--version" gives 'version'. The idle words come out in a
  // fixed order whatever order they were typed in: with "report" before "zip", 'zip' is still
  // named first. "dat=" is idle with version but does something with mess-crcs.
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"list", "zip"}, "'zip' has no effect with 'list' and is ignored\n"},
      {{"zip", "listd"}, "'zip' has no effect with 'listd' and is ignored\n"},
      {{"audit1", "zip"}, "'zip' has no effect with 'audit' and is ignored\n"},
      {{"scannewd", "zip"}, "'zip' has no effect with 'scannewd' and is ignored\n"},
      {{"rename", "fixdat", "dat=x.dat"}, "'fixdat' has no effect with 'rename' and is ignored\n"},
      {{"moveit", "fixdat"}, "'fixdat' has no effect with 'moveit' and is ignored\n"},
      {{"audit", "report", "zip"},
       "'zip' has no effect with 'audit' and is ignored\n'report' has no effect with 'audit' and is ignored\n"},
      {{"mess-crcs", "report"}, "'report' has no effect with 'mess-crcs' and is ignored\n"},
      {{"--version", "fixdat", "dat=x.dat"},
       "'fixdat' has no effect with 'version' and is ignored\n'dat=' has no effect with 'version' and is ignored\n"},
      {{"mess-crcs", "dat=x.dat"}, ""},
      // Where they act.
      {{"rename", "zip"}, ""},
      {{"inplace", "zip", "report"}, ""},
      {{"move", "zip"}, ""},
      {{"moveit", "zip", "report"}, ""},
      {{"listd", "fixdat", "report", "dat=x.dat"}, ""},
      {{"list", "fixdat"}, ""},  // says itself that the built-in table makes none
      {{"scan", "report"}, ""},
      {{"audit6", "report", "dat=x.dat"}, ""},
      // The program's own words, in modes where they change nothing, as ever.
      {{"rename", "deep"}, ""},
      {{"scan", "changes", "dirs", "force63"}, ""},
      {{"audit", "NODB", "sep_"}, ""},
  };
  // Every row must parse to exactly one mode, which idleWordLines requires. ASSERT stops the test
  // at the first row that breaks this, and the message also prints args[1], so each row has at
  // least two words.
  for (const auto& [args, expected] : cases) {
    ASSERT_TRUE(parse(args)) << args[0];
    ASSERT_EQ(countRunModes(runOptions), 1) << args[0];
    std::string lines;
    for (const std::string& line : idleWordLines(runOptions)) lines += line;
    EXPECT_EQ(lines, expected) << args[0] << " " << args[1];
  }
}

}  // namespace

