#include "romdb/statistics.h"

#include <cstring>

#include "core/log.h"
#include "core/run_options.h"
#include "core/text.h"
#include "romdb/known_roms.h"

namespace {

struct TableCounts {
  int redumps = 0;
  int hacks = 0;
  int badDumps = 0;
  int unclassified = 0;
};

// Each class is tested on its own, so one entry may count in several, but
// at most once in each.
TableCounts countClasses() {
  TableCounts counts;
  for (int entry = 0; entry < tableEntryCount(); ++entry) {
    const char* name = fullName(entry);
    // Most names of a large DAT hold no "[": their tags need no search.
    bool tagged = std::strchr(name, '[') != nullptr;
    if (tagged && containsText(name, "[!]")) ++counts.redumps;
    if ((tagged && (containsText(name, "[h") || containsText(name, "[t"))) || containsText(name, "Hack)")) {
      ++counts.hacks;
    }
    if (tagged && (containsText(name, "[b") || containsText(name, "[o"))) ++counts.badDumps;
    if (containsText(name, "ZZZ_")) ++counts.unclassified;
  }
  return counts;
}

}  // namespace

void printStatistics() {
  if (runOptions.messExport) return;
  TableCounts counts = countClasses();
  char unclassified[48] = "";
  if (counts.unclassified != 0) formatText(unclassified, sizeof unclassified, " (%d unclassed)", counts.unclassified);
  logMessage("\nStats: %d entries%s, %d redumps, %d hacks/trainers, %d bad/overdumps\n", tableEntryCount(),
             unclassified, counts.redumps, counts.hacks, counts.badDumps);
}
