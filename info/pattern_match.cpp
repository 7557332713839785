/*
 * Decides which info pattern an entry's display name matches. matchPattern walks the loaded
 * patterns in file order and returns the first matching index, or -1, and keptOutOfMissList and
 * printPatternReport both go through it. A pattern may be "*" followed by a set of initials,
 * compared case-insensitively with the name's first character. Otherwise it is text whose
 * "*"-separated parts must each occur somewhere in the name, case-sensitively and in any order.
 */
#include "info/pattern_match.h"

#include <cstring>

#include "core/ascii.h"
#include "core/log.h"
#include <vector>

namespace {

// Each set character is compared on its own, so in "*A-Z0-9" the "-" is a character and not a
// range: "Z" and "9" match, "M" does not.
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
    // An empty part, as around a leading, trailing or doubled "*", always occurs, so "*" alone
    // matches every name.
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

int matchPattern(const InfoConfig& config, const RomTable& table, int entryIndex) {
  if (!config.loaded || entryIndex < 0 || entryIndex >= table.entryCount()) return -1;
  const char* name = table.displayName(entryIndex);
  for (std::size_t i = 0; i < config.patterns.size(); ++i) {
    const char* pattern = config.patterns[i].pattern;
    // An empty pattern ends the search: later patterns are never tried and the entry counts as
    // unmatched.
    if (pattern[0] == '\0') return -1;
    if (patternMatches(pattern, name)) return static_cast<int>(i);
  }
  return -1;
}

bool keptOutOfMissList(const InfoConfig& config, const RomTable& table, int entryIndex) {
  int pattern = matchPattern(config, table, entryIndex);
  return pattern >= 0 && !config.record(pattern).inMissList;
}

void printPatternReport(const InfoConfig& config, const RomTable& table) {
  // One count per pattern, indexed like config.patterns; empty patterns are never listed.
  std::vector<int> matches(config.patterns.size());
  int unmatched = 0;
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    int found = matchPattern(config, table, entry);
    if (found < 0) {
      ++unmatched;
    } else {
      ++matches[static_cast<std::size_t>(found)];
    }
  }
  logMessage("\n");
  logMessage(" Matches  Pattern\n");
  logMessage("\n");
  for (std::size_t i = 0; i < config.patterns.size(); ++i) {
    const char* pattern = config.patterns[i].pattern;
    if (pattern[0] != '\0') logMessage("%5d     %s\n", matches[i], pattern);
  }
  if (unmatched != 0) {
    logMessage("\n");
    logMessage("%d Unmatched Entries (use audit2 to list)\n", unmatched);
  }
}
