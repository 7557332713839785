#include "romdb/rom_table.h"

RomTable::RomTable(int entries, bool countersStopAt127)
    : have_(static_cast<std::size_t>(entries), 0),
      run_(static_cast<std::size_t>(entries), 0),
      countersStopAt127_(countersStopAt127) {}

void RomTable::raise(std::int32_t* counter) const {
  // The built-in table's counters were 8 bits wide and stop at 127 instead
  // of wrapping to a negative count; a DAT run counts every copy.
  if (!countersStopAt127_ || *counter < 127) ++*counter;
}

void RomTable::countFound(int entry) {
  raise(&have_[static_cast<std::size_t>(entry)]);
  raise(&run_[static_cast<std::size_t>(entry)]);
}

std::uint32_t readBe32(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         bytes[3];
}

void putBe32(unsigned char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}
