// Assigns known entries to the patterns of the info configuration. Entries
// are matched by their display name, never by a file name on disk, and the
// first pattern in file order that matches wins.
#pragma once

#include "info/info_file.h"
#include "romdb/rom_table.h"

/// True when a non-empty pattern matches the name. "*" followed by at least
/// one character is an initial set: the name's first character, upper-cased,
/// is one of the set's, upper-cased. Any other pattern is cut at each "*"
/// into parts that must all occur in the name (any order, overlaps allowed,
/// letter case counts; an empty part always occurs). The whole pattern is
/// used however long it is.
bool patternMatches(const char* pattern, const char* name);

/// Index of the first pattern record that matches the entry's display name,
/// or -1 when the info file is not loaded, nothing matches, or an empty
/// pattern comes first.
int matchPattern(const InfoConfig& config, const RomTable& table, int entryIndex);

/// True when the first pattern that matches the entry keeps it out of the
/// Miss list (its line's third field begins with N).
bool keptOutOfMissList(const InfoConfig& config, const RomTable& table, int entryIndex);

/// The matches-per-pattern report: the count of entries each non-empty
/// pattern got, then the number of entries that matched nothing.
void printPatternReport(const InfoConfig& config, const RomTable& table);
