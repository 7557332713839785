#include "app/options.h"

#include <cstring>
#include <string>

#include "core/ascii.h"
#include "core/text.h"

namespace {

// One argument as the tests see it: its length and its characters by
// position (1 is the first), letters compared in upper case.
struct Word {
  const char* text;
  std::size_t length;
  bool is(std::size_t position, char wanted) const {
    return position >= 1 && position <= length && asciiUpper(text[position - 1]) == wanted;
  }
};

// Each test returns how much it adds to the argument's match count.
int testWordsOfLogAndList(const Word& w, RunOptions& o) {
  int count = 0;
  if (w.length == 7 && w.is(1, 'L') && w.is(7, 'S')) { o.logMessages = true; ++count; }
  if (w.length == 7 && w.is(1, 'V') && w.is(7, 'N')) { o.versionOnly = true; ++count; }
  if (w.is(1, 'L') && (w.length == 4 || (w.length == 5 && w.is(5, 'D')))) {
    o.list = true;
    if (w.length == 5) o.listSubdirs = true;
    ++count;
  }
  // A word of 7 or more characters that begins with R is no rename word.
  if (w.length >= 3 && w.length <= 6 && w.is(1, 'R') && w.is(3, 'N')) { o.renameFiles = true; ++count; }
  if (w.length == 4 && w.is(1, 'D') && w.is(4, 'S')) { o.infoDirs = true; ++count; }
  if (w.length == 4 && w.is(1, 'D') && w.is(4, 'P')) { o.deep = true; ++count; }
  return count;
}

int testScanWord(const Word& w, RunOptions& o) {
  if (!(w.length >= 4 && w.is(1, 'S') && w.is(4, 'N'))) return 0;
  o.scan = true;
  if (w.length >= 5 && w.is(5, 'N')) {
    o.scanNewOnly = true;
    if (w.length >= 8 && w.is(8, 'D')) o.scanSubdirs = true;
  } else if (w.is(5, 'D')) {
    o.scanSubdirs = true;
  }
  return 1;
}

int testQuietAuditAndDatabase(const Word& w, RunOptions& o) {
  int count = 0;
  if (w.is(1, 'Q')) { o.quiet = true; ++count; }
  if ((w.length == 5 || w.length == 6) && w.is(1, 'A') && w.is(5, 'T')) {
    o.audit = true;
    if (w.length == 5) o.auditReport1 = true;
    switch (w.length == 6 ? w.text[5] : 0) {
      case '1': o.auditReport1 = true; break;
      case '2': o.auditReport2 = true; break;
      case '3': o.auditReport3 = true; break;
      case '4': o.auditReport4 = true; break;
      case '5': o.auditReport5 = true; break;
      // The sixth report came later: before it, "audit6" was an audit run
      // with no report, which printed nothing of its own.
      case '6': o.auditReport6 = true; break;
      default: break;
    }
    ++count;
  }
  if (w.length == 4 && w.is(1, 'N') && w.is(4, 'B')) { o.noDatabase = true; ++count; }
  return count;
}

// A separator that no file name may hold (a path separator, a byte below 32
// or a character Windows forbids) would put the blanks of every new name in
// its place; such a word is no separator word.
bool isNameCharacter(char c) {
  return static_cast<unsigned char>(c) >= 32 && std::strchr("/\\<>:\"|?*", c) == nullptr;
}

int testNameWords(const Word& w, RunOptions& o) {
  int count = 0;
  if (w.length == 4 && w.is(1, 'S') && w.is(3, 'P') && isNameCharacter(w.text[3])) {
    o.separatorChar = w.text[3];  // kept as typed
    o.separatorGiven = true;
    ++count;
  }
  if (w.length == 7 && w.is(1, 'F') && w.is(7, '3')) { o.forceJoliet = true; o.forceXbox = false; ++count; }
  if (w.length == 9 && w.is(1, 'F') && w.is(6, 'X')) { o.forceXbox = true; o.forceJoliet = false; ++count; }
  if (w.length == 5 && w.is(1, 'N') && w.is(5, 'P')) { o.noSeparator = true; o.separatorGiven = true; ++count; }
  return count;
}

int testChangesWords(const Word& w, CommandLine& line) {
  RunOptions& o = line.options;
  int count = 0;
  if (w.length >= 7 && w.is(1, 'C') && w.is(7, 'S')) {
    o.changesLog = true;
    if (w.length >= 8 && w.is(8, 'N')) {
      o.changesLogAll = false;
      if (w.length == 11 && w.is(11, '-')) o.changesReverse = true;
    }
    if (w.length == 8 && w.is(8, '-')) o.changesReverse = true;
    ++count;
  }
  if (w.length == 7 && w.is(1, 'C') && w.is(7, 'T')) {
    line.messages.push_back("Cannot convert this system to other formats\n");
  }
  return count;
}

int testMoveAndExportWords(const Word& w, RunOptions& o) {
  int count = 0;
  if (w.length >= 4 && w.is(1, 'M') && w.is(2, 'O')) {
    o.moveFiles = true;
    o.renameFiles = true;
    if (w.length == 6 && w.is(5, 'I')) {  // the collect option
      o.collectMode = true;
      o.scan = true;
      o.scanSubdirs = true;
      o.renameFiles = false;
    }
    ++count;
  }
  if (w.length == 9 && w.is(1, 'M') && w.is(9, 'S')) { o.messExport = true; ++count; }
  if (w.length == 11 && w.is(1, 'M') && w.is(5, 'C')) { o.messExport = true; o.messWholeNames = true; ++count; }
  if (w.length == 7 && w.is(1, 'I') && w.is(7, 'E')) { o.renameFiles = true; o.inPlace = true; ++count; }
  return count;
}

// Words beyond the program's first set, each of a shape no rule above
// takes, so that no word that worked before changes meaning: "zip" (three
// letters, Z first), "report" (six, R first and P third), "fixdat" (six, F
// first and D fourth).
int testOutputWords(const Word& w, RunOptions& o) {
  int count = 0;
  if (w.length == 3 && w.is(1, 'Z')) { o.torrentZip = true; ++count; }
  if (w.length == 6 && w.is(1, 'R') && w.is(3, 'P')) { o.report = true; ++count; }
  if (w.length == 6 && w.is(1, 'F') && w.is(4, 'D')) { o.fixDat = true; ++count; }
  return count;
}

// The section option takes the next argument as the section's name. A name
// that would not fit sectionTag is refused rather than cut, since a cut name
// would silently select another section.
int testSectionWord(const Word& w, const char* next, RunOptions& o, bool* consumed) {
  if (!(w.length == 6 && w.is(1, 'C') && w.is(6, 'G'))) return 0;
  if (next == nullptr || next[0] == '\0') return 0;
  char tag[sectionTagSize];
  if (!formatText(tag, sizeof tag, "[%s]", next)) return 0;
  copyText(o.sectionTag, sizeof o.sectionTag, tag);
  *consumed = true;
  return 1;
}

// The words people type everywhere for help and the version, taken whole
// and exactly as written, before the rule table. No rule accepts a word
// that begins with "-" or "/", so these were unknown words before and no
// other word changes meaning.
bool isHelpWord(const char* text) {
  return std::strcmp(text, "-h") == 0 || std::strcmp(text, "--help") == 0 || std::strcmp(text, "/?") == 0;
}

bool isVersionWord(const char* text) { return std::strcmp(text, "--version") == 0; }

// "dat=PATH", the prefix in any case. No rule accepts a word that begins so
// (the rules that test a first "D" want four characters ending in "S" or
// "P"), so no word changed meaning; a bare "dat=" stays an unknown word.
const char* datPathOf(const char* text) {
  // Each test stops at a terminator, so a short word is never read past.
  bool prefix = asciiUpper(text[0]) == 'D' && asciiUpper(text[1]) == 'A' && asciiUpper(text[2]) == 'T' &&
                text[3] == '=';
  return prefix && text[4] != '\0' ? text + 4 : nullptr;
}

void applyConflictRules(RunOptions& o) {
  if (o.separatorChar != ' ' && o.noSeparator) o.optionConflict = true;
  if (o.infoDirs && o.inPlace) o.optionConflict = true;
  if (o.moveFiles && o.inPlace) o.optionConflict = true;
}

}  // namespace

CommandLine parseOptions(int argc, const char* const* argv) {
  CommandLine line;
  RunOptions& o = line.options;
  for (int i = 1; i < argc; ++i) {
    if (isHelpWord(argv[i])) {
      o.helpRequested = true;
      return line;
    }
    if (isVersionWord(argv[i])) {
      o.versionOnly = true;
      continue;
    }
    if (const char* datPath = datPathOf(argv[i])) {
      o.datPaths.push_back(datPath);
      continue;
    }
    Word w{argv[i], std::strlen(argv[i])};
    bool consumed = false;
    // The tests run in a fixed order; every one that holds takes effect.
    int count = testWordsOfLogAndList(w, o);
    count += testScanWord(w, o);
    count += testQuietAuditAndDatabase(w, o);
    count += testNameWords(w, o);
    count += testChangesWords(w, line);
    count += testMoveAndExportWords(w, o);
    count += testOutputWords(w, o);
    count += testSectionWord(w, i + 1 < argc ? argv[i + 1] : nullptr, o, &consumed);
    if (count == 0) {
      line.messages.push_back(std::string("\n\nOption '") + argv[i] + "' is unknown\n\n");
      line.parsed = false;
      return line;
    }
    if (consumed) ++i;
  }
  applyConflictRules(o);
  return line;
}

int countRunModes(const RunOptions& o) {
  return int(o.list) + int(o.messExport) + int(o.audit) + int(o.renameFiles) + int(o.scan) +
         int(o.versionOnly) + 2 * int(o.optionConflict);
}

namespace {

// The run mode as its words name it, for a line about another word.
std::string modeWord(const RunOptions& o) {
  if (o.versionOnly) return "version";
  if (o.messExport) return o.messWholeNames ? "messcrclong" : "mess-crcs";
  if (o.audit) return "audit";
  if (o.collectMode) return "moveit";
  if (o.list) return o.listSubdirs ? "listd" : "list";
  if (o.scan) return std::string(o.scanNewOnly ? "scannew" : "scan") + (o.scanSubdirs ? "d" : "");
  if (o.inPlace) return "inplace";
  return o.moveFiles ? "move" : "rename";
}

}  // namespace

std::vector<std::string> idleWordLines(const RunOptions& o) {
  // What each word acts on: "zip" places images, "report" describes a walk,
  // "fixdat" comes with the lists of a list run, and a DAT is the table of
  // every mode but the version's.
  bool walks = !o.versionOnly && !o.messExport && (!o.audit || o.auditReport6);
  bool places = walks && (o.renameFiles || o.collectMode);
  bool lists = walks && o.list;
  std::vector<std::string> lines;
  auto idle = [&](bool given, bool acts, const char* word) {
    if (!given || acts) return;
    lines.push_back(std::string("'") + word + "' has no effect with '" + modeWord(o) + "' and is ignored\n");
  };
  idle(o.torrentZip, places, "zip");
  idle(o.report, walks, "report");
  idle(o.fixDat, lists, "fixdat");
  idle(!o.datPaths.empty(), !o.versionOnly, "dat=");
  return lines;
}
