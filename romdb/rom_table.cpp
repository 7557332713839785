/*
 * Holds the counters and kept database records every table shares, and the big-endian helpers
 * records use.
 */
#include "romdb/rom_table.h"

#include <algorithm>

RomTable::RomTable(int entries)
    : have_(static_cast<std::size_t>(entries), 0), run_(static_cast<std::size_t>(entries), 0) {}

void RomTable::countFound(int entry) {
  ++have_[static_cast<std::size_t>(entry)];
  ++run_[static_cast<std::size_t>(entry)];
}

// The database and a journal may both hold a record: it is kept once.
void RomTable::keepRecord(const unsigned char* record, std::size_t size) {
  // Kept records are compared whole, size bytes at a time, so each new record costs a scan of all
  // kept so far.
  for (std::size_t at = 0; at + size <= keptRecords_.size(); at += size) {
    if (std::equal(record, record + size, keptRecords_.begin() + static_cast<std::ptrdiff_t>(at))) return;
  }
  keptRecords_.insert(keptRecords_.end(), record, record + size);
}

std::uint32_t readBe32(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         bytes[3];
}

void putBe32(unsigned char* bytes, std::uint32_t value) {
  // Shifts of 24, 16, 8 and 0 put the highest byte first.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}
