// The built-in table of known images and its parallel arrays.
//
// Every list, report and statistic walks the table from the first entry to
// the last. The parallel arrays are valid from loadCollection
// (romdb/collection_lists.h) on; only the rename step raises the counters.
#pragma once

#include <cstdint>

constexpr int knownRomCount = 130;

/// Each entry: eight lower-case hex CRC digits, a blank, the name.
extern const char* const KnownRomTable[knownRomCount];

extern std::uint32_t knownCrc[knownRomCount];
extern std::int8_t haveCount[knownRomCount];
extern std::int8_t runCount[knownRomCount];

/// Sets the counters to 0 and knownCrc from the entries' CRC texts.
void initKnownRomArrays();

/// Index of the first entry with this CRC, or -1.
int findKnownRom(std::uint32_t crc);

/// Index of the first entry whose text begins with these eight CRC digits,
/// or -1 (also for a null or short text).
int findKnownRomByText(const char* crcText);

/// The entry's full name: the text after the CRC and the blank.
const char* fullName(int index);

/// The entry's name without CRC and without {...} and <...> annotations.
/// Shared static text, overwritten by the next call.
const char* displayName(int index);

/// Adds one to a counter without letting it wrap past 127.
void raiseCount(std::int8_t* counter);
