// Assigns known entries to the patterns of the info configuration. Entries
// are matched by their display name, never by a file name on disk, and the
// first pattern in file order that matches wins.
#pragma once

/// True when a non-empty pattern matches the name. "*" followed by at least
/// one character is an initial set: the name's first character, upper-cased,
/// is one of the set's, upper-cased. Any other pattern is cut at each "*"
/// into parts that must all occur in the name (any order, overlaps allowed,
/// letter case counts; an empty part always occurs). The whole pattern is
/// used however long it is.
bool patternMatches(const char* pattern, const char* name);

/// Index of the first infoPatterns record that matches the entry's display
/// name, or -1 when the info file is not loaded, nothing matches, or an
/// empty pattern comes first. Overwrites displayName's shared text.
int matchPattern(int entryIndex);

/// True when the first pattern that matches the entry keeps it out of the
/// Miss list (its line's third field begins with N). Overwrites
/// displayName's shared text.
bool keptOutOfMissList(int entryIndex);

/// The matches-per-pattern report: the count of entries each non-empty
/// pattern got, then the number of entries that matched nothing.
void printPatternReport();
