#include "romdb/dat_table.h"

#include <unordered_map>
#include <utility>

namespace {

DatTable activeTable;
bool active = false;
// CRC and size in one key; roms too large to be matched are not indexed,
// so the size always fits the upper half.
std::unordered_map<std::uint64_t, int> index;

std::uint64_t keyOf(std::uint32_t crc, std::uint64_t size) { return (size << 32) | crc; }

}  // namespace

void useDatTable(DatTable&& table) {
  activeTable = std::move(table);
  active = true;
  index.clear();
  index.reserve(activeTable.roms.size());
  for (std::size_t i = 0; i < activeTable.roms.size(); ++i) {
    const DatRom& rom = activeTable.roms[i];
    // emplace keeps the first entry of a key: the first in file order wins.
    if (rom.size <= datLargestFile) index.emplace(keyOf(rom.crc, rom.size), static_cast<int>(i));
  }
}

bool datTableActive() { return active; }

const DatTable& datTable() { return activeTable; }

int findDatEntry(std::uint32_t crc, std::uint64_t size) {
  if (!active || size > datLargestFile) return -1;
  auto found = index.find(keyOf(crc, size));
  return found == index.end() ? -1 : found->second;
}
