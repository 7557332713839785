#include "info/pattern_match.h"

#include <cstring>

#include "core/ascii.h"
#include "core/log.h"
#include "info/info_file.h"
#include "romdb/known_roms.h"

namespace {

bool matchesInitialSet(const char* set, const char* name) {
  char first = asciiUpper(name[0]);
  for (const char* c = set; *c != '\0'; ++c) {
    if (asciiUpper(*c) == first) return true;
  }
  return false;
}

/// Does the first `length` characters of part occur anywhere in name?
bool occursIn(const char* name, const char* part, std::size_t length) {
  if (length == 0) return true;
  for (const char* at = name; *at != '\0'; ++at) {
    if (std::strncmp(at, part, length) == 0) return true;
  }
  return false;
}

// The parts are searched where they stand in the pattern, without a working
// copy, so a pattern of any length the info file accepts is used whole and
// never cut short.
bool allPartsOccur(const char* pattern, const char* name) {
  const char* part = pattern;
  for (;;) {
    std::size_t length = std::strcspn(part, "*");
    if (!occursIn(name, part, length)) return false;
    if (part[length] == '\0') return true;
    part += length + 1;
  }
}

}  // namespace

bool patternMatches(const char* pattern, const char* name) {
  if (pattern[0] == '*' && pattern[1] != '\0') return matchesInitialSet(pattern + 1, name);
  return allPartsOccur(pattern, name);
}

int matchPattern(int entryIndex) {
  if (!infoLoaded || entryIndex < 0 || entryIndex >= tableEntryCount()) return -1;
  const char* name = displayName(entryIndex);
  for (int i = 0; i < maxInfoPatterns; ++i) {
    const char* pattern = infoPatterns[i].pattern;
    if (pattern[0] == '\0') return -1;
    if (patternMatches(pattern, name)) return i;
  }
  return -1;
}

bool keptOutOfMissList(int entryIndex) {
  int pattern = matchPattern(entryIndex);
  return pattern >= 0 && !infoPatterns[pattern].inMissList;
}

void printPatternReport() {
  int matches[maxInfoPatterns] = {};
  int unmatched = 0;
  for (int entry = 0; entry < tableEntryCount(); ++entry) {
    int found = matchPattern(entry);
    if (found < 0) {
      ++unmatched;
    } else {
      ++matches[found];
    }
  }
  logMessage("\n");
  logMessage(" Matches  Pattern\n");
  logMessage("\n");
  for (int i = 0; i < maxInfoPatterns; ++i) {
    if (infoPatterns[i].pattern[0] != '\0') logMessage("%5d     %s\n", matches[i], infoPatterns[i].pattern);
  }
  if (unmatched != 0) {
    logMessage("\n");
    logMessage("%d Unmatched Entries (use audit2 to list)\n", unmatched);
  }
}
