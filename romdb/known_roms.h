// The table of known images in use and its parallel arrays: the built-in
// table of 130 entries, or, for a run given a DAT file, the DAT's entries
// (romdb/dat_table.h).
//
// Every list, report and statistic walks the table from the first entry to
// the last. The parallel arrays are valid from loadCollection
// (romdb/collection_lists.h) on; only the rename step raises the counters.
#pragma once

#include <cstdint>
#include <vector>

constexpr int knownRomCount = 130;

/// Each entry: eight lower-case hex CRC digits, a blank, the name.
extern const char* const KnownRomTable[knownRomCount];

/// The built-in entries' CRCs, from initKnownRomArrays on.
extern std::uint32_t knownCrc[knownRomCount];
/// Copies owned and copies found in this run, one per entry of the table in
/// use (tableEntryCount).
extern std::vector<std::int32_t> haveCount;
extern std::vector<std::int32_t> runCount;

/// Entries of the table in use: knownRomCount, or the DAT's entries.
int tableEntryCount();

/// Sizes the counters for the table in use and sets them to 0; fills
/// knownCrc from the built-in entries' CRC texts.
void initKnownRomArrays();

/// Index of the first built-in entry with this CRC, or -1.
int findKnownRom(std::uint32_t crc);

/// Index of the first built-in entry whose text begins with these eight CRC
/// digits, or -1 (also for a null or short text).
int findKnownRomByText(const char* crcText);

/// The entry's CRC-32 in the table in use.
std::uint32_t entryCrc(int index);

/// The entry's full name: the text after the CRC and the blank, or a DAT
/// entry's game name as the DAT writes it.
const char* fullName(int index);

/// The entry's name as the file name and the lists use it: without CRC and
/// without {...} and <...> annotations, or a DAT game name made safe as a
/// file name. Valid until the next call.
const char* displayName(int index);

/// Adds one to a counter. The built-in table's counters stop at 127, as
/// they always have; a DAT run's go on.
void raiseCount(std::int32_t* counter);
