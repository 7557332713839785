#include "info/audit_reports.h"

#include <cstring>

#include "core/log.h"
#include "core/run_options.h"
#include "info/info_file.h"
#include "info/pattern_match.h"
#include "romdb/known_roms.h"

namespace {

constexpr std::size_t jolietNameLimit = 60;

void reportJolietLengths() {
  logMessage("Joliet CD filename length errors:\n");
  bool found = false;
  for (int entry = 0; entry < tableEntryCount(); ++entry) {
    const char* name = displayName(entry);
    std::size_t length = std::strlen(name);
    if (length <= jolietNameLimit) continue;
    logMessage("[%03zu] %s\n", length, name);
    found = true;
  }
  logMessage("%s", found ? "\n" : "No errors found\n");
}

void reportUnmatched() {
  logMessage("Unmatched listings in NuvoInfo.cfg\n");
  readInfoFile();
  if (infoPatterns[0].pattern[0] == '\0') {
    logMessage("NuvoInfo.cfg not found or no entries for %s\n", runOptions.sectionTag);
    return;
  }
  bool found = false;
  for (int entry = 0; entry < tableEntryCount(); ++entry) {
    if (matchPattern(entry) != -1) continue;
    logMessage("%s\n", fullName(entry));
    found = true;
  }
  logMessage("%s", found ? "\n" : "[None found]\n");
}

void reportBrackets(char open, char close, const char* label) {
  for (int entry = 0; entry < tableEntryCount(); ++entry) {
    const char* name = fullName(entry);
    if (printBracketGroups(name, open, close) != 0) logMessage("unmatched %s %s\n", label, name);
  }
}

}  // namespace

int printBracketGroups(const char* name, char open, char close) {
  int depth = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == open) ++depth;
    if (depth != 0 && !runOptions.quiet) logMessage("%c", *c);
    if (*c == close) {
      --depth;
      if (!runOptions.quiet) logMessage("\n");
    }
  }
  return depth;
}

void runAudits() {
  if (runOptions.auditReport1) reportJolietLengths();
  if (runOptions.auditReport2) reportUnmatched();
  if (runOptions.auditReport3) reportBrackets('(', ')', "()");
  if (runOptions.auditReport4) reportBrackets('[', ']', "[]");
  if (runOptions.auditReport5) printPatternReport();
}
