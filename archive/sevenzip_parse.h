// Shared by the parts of the 7z header parser: failures, expected ids,
// digests, and the reckoning of libarchive's tables that bounds every count
// before anything is sized by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/sevenzip_cursor.h"
#include "archive/sevenzip_layout.h"
#include "archive/sevenzip_limits.h"

namespace id = sevenzip_id;

/// libarchive's bound on every count and index (the tables bound them far
/// lower).
constexpr std::uint64_t sevenZipCountLimit = 100000000;

inline bool failParse(SevenZipFailure* failure, const char* message,
                      SevenZipStatus status = SevenZipStatus::Damaged) {
  *failure = SevenZipFailure{status, message};
  return false;
}

/// Whether the next byte is `wanted` (it is taken either way).
inline bool expectId(SevenZipCursor* c, unsigned char wanted) {
  unsigned char b = 0;
  return c->byte(&b) && b == wanted;
}

/// Adds `count` items of `each` bytes to the tables; TooMuchMemory when
/// they would pass the limit.
inline bool addTableItems(std::uint64_t count, std::uint64_t each, std::uint64_t* tableBytes,
                          SevenZipFailure* failure) {
  if (count > (sevenZipTableMemoryLimit - *tableBytes) / each) {
    return failParse(failure, "Header tables too large", SevenZipStatus::TooMuchMemory);
  }
  *tableBytes += count * each;
  return true;
}

/// Digests: an all-defined byte or the defined flags, then a CRC for each
/// defined one. False for none at all, as libarchive has it.
bool readSevenZipDigests(SevenZipCursor* c, std::size_t count, std::vector<unsigned char>* defined,
                         std::vector<std::uint32_t>* crcs);

/// A folder: its coders, bind pairs and packed streams. False for one
/// libarchive refuses.
bool parseSevenZipFolder(SevenZipCursor* c, SevenZipFolder* f);

/// SubStreamsInfo, from just behind its id up to and including its kEnd.
bool parseSevenZipSubStreams(SevenZipCursor* c, SevenZipStreams* s, SevenZipFailure* failure);
