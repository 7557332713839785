#include "romdb/statistics.h"

#include <cstring>

#include "core/log.h"
#include "core/text.h"

namespace {

struct TableCounts {
  int redumps = 0;
  int hacks = 0;
  int badDumps = 0;
  int unclassified = 0;
};

// The classes one name falls in. Each class is tested on its own, so a
// name may count in several, but at most once in each. One pass over the
// name, stopping only at the three bytes that can start a mark: a DAT may
// hold a hundred thousand names.
TableCounts classesOf(const char* name) {
  TableCounts found;
  for (const char* at = name + std::strcspn(name, "[HZ"); *at != '\0'; at += 1 + std::strcspn(at + 1, "[HZ")) {
    if (*at == '[') {
      if (at[1] == '!' && at[2] == ']') found.redumps = 1;
      if (at[1] == 'h' || at[1] == 't') found.hacks = 1;
      if (at[1] == 'b' || at[1] == 'o') found.badDumps = 1;
    } else if (*at == 'H') {
      if (std::strncmp(at, "Hack)", 5) == 0) found.hacks = 1;
    } else if (std::strncmp(at, "ZZZ_", 4) == 0) {
      found.unclassified = 1;
    }
  }
  return found;
}

TableCounts countClasses(const RomTable& table) {
  TableCounts counts;
  const int entries = table.entryCount();
  for (int entry = 0; entry < entries; ++entry) {
    TableCounts found = classesOf(table.fullName(entry));
    counts.redumps += found.redumps;
    counts.hacks += found.hacks;
    counts.badDumps += found.badDumps;
    counts.unclassified += found.unclassified;
  }
  return counts;
}

}  // namespace

void printStatistics(const RunOptions& options, const RomTable& table) {
  if (options.messExport) return;
  TableCounts counts = countClasses(table);
  char unclassified[48] = "";
  if (counts.unclassified != 0) formatText(unclassified, sizeof unclassified, " (%d unclassed)", counts.unclassified);
  logMessage("\nStats: %d entries%s, %d redumps, %d hacks/trainers, %d bad/overdumps\n", table.entryCount(),
             unclassified, counts.redumps, counts.hacks, counts.badDumps);
}
