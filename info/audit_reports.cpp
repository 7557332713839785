/*
 * Runs the audit reports over the ROM table through logMessage. runAudits works on its own copy of
 * the configuration, so a configuration read again by the unmatched report is the one the
 * per-pattern report then uses. printBracketGroups is shared by both bracket reports, which flag a
 * name when it leaves a nonzero depth.
 */
#include "info/audit_reports.h"

#include <cstring>

#include "core/log.h"
#include "info/pattern_match.h"

namespace {

// Only names longer than this are listed; a name of exactly 60 characters passes.
constexpr std::size_t jolietNameLimit = 60;

void reportJolietLengths(const RomTable& table) {
  logMessage("Joliet CD filename length errors:\n");
  bool found = false;
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    const char* name = table.displayName(entry);
    std::size_t length = std::strlen(name);
    if (length <= jolietNameLimit) continue;
    logMessage("[%03zu] %s\n", length, name);
    found = true;
  }
  logMessage("%s", found ? "\n" : "No errors found\n");
}

// A configuration that could not be read is tried once more here.
void reportUnmatched(const RunOptions& options, const char* infoFolder, InfoConfig* config, const RomTable& table) {
  logMessage("Unmatched listings in NuvoInfo.cfg\n");
  if (!config->loaded) *config = readInfoFile(infoFolder, options.sectionTag);
  // Only the first record's pattern is checked: when it is empty, the report treats the section as
  // missing or empty and stops.
  if (config->record(0).pattern[0] == '\0') {
    logMessage("NuvoInfo.cfg not found or no entries for %s\n", options.sectionTag);
    return;
  }
  bool found = false;
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    // An entry is listed only when matchPattern returns -1 for it.
    if (matchPattern(*config, table, entry) != -1) continue;
    logMessage("%s\n", table.fullName(entry));
    found = true;
  }
  logMessage("%s", found ? "\n" : "[None found]\n");
}

void reportBrackets(const RomTable& table, char open, char close, const char* label, bool quiet) {
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    const char* name = table.fullName(entry);
    if (printBracketGroups(name, open, close, quiet) != 0) logMessage("unmatched %s %s\n", label, name);
  }
}

}  // namespace

int printBracketGroups(const char* name, char open, char close, bool quiet) {
  int depth = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    // The opening bracket is logged after the increment and the closing one before the decrement,
    // so both appear; in "((a))" the inner close ends a line while the outer group is still open.
    if (*c == open) ++depth;
    if (depth != 0 && !quiet) logMessage("%c", *c);
    if (*c == close) {
      --depth;
      if (!quiet) logMessage("\n");
    }
  }
  return depth;
}

void runAudits(const RunOptions& options, const char* infoFolder, const InfoConfig& config,
               const RomTable& table) {
  // This is a copy, because reportUnmatched may replace it with a newly read configuration.
  InfoConfig current = config;
  if (options.auditReport1) reportJolietLengths(table);
  if (options.auditReport2) reportUnmatched(options, infoFolder, &current, table);
  if (options.auditReport3) reportBrackets(table, '(', ')', "()", options.quiet);
  if (options.auditReport4) reportBrackets(table, '[', ']', "[]", options.quiet);
  if (options.auditReport5) printPatternReport(current, table);
}
