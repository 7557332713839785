#include "romdb/dat_table.h"

#include <algorithm>
#include <utility>

namespace {

// The table lives until the program ends: never destroyed, so that the end
// of a run does not spend its time freeing a hundred thousand names.
DatTable& activeTable = *new DatTable;
bool active = false;

// CRC and size in one key; roms too large to be matched are not indexed,
// so the size always fits the upper half.
std::uint64_t keyOf(std::uint32_t crc, std::uint64_t size) { return (size << 32) | crc; }

// The index: open addressing in one block of at least twice as many slots
// as entries, built in one pass in file order, so the first entry of a key
// keeps its slot. A slot holds an entry's number plus one (0: empty) and the
// key is read from the entry, which keeps the block small. No allocation per
// entry, no search that grows with the table.
std::vector<std::uint32_t>& slots = *new std::vector<std::uint32_t>;
std::size_t slotMask = 0;

// CRCs are well spread already, sizes are not: mix both halves.
std::size_t firstSlot(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ULL;
  return static_cast<std::size_t>(key >> 32) & slotMask;
}

std::uint64_t keyOfEntry(std::uint32_t slot) {
  const DatRom& rom = activeTable.roms[slot - 1];
  return keyOf(rom.crc, rom.size);
}

// The slot that holds `key`, or the empty slot where it would go.
std::uint32_t& slotFor(std::uint64_t key) {
  std::size_t at = firstSlot(key);
  while (slots[at] != 0 && keyOfEntry(slots[at]) != key) at = (at + 1) & slotMask;
  return slots[at];
}

void buildIndex() {
  std::size_t count = 16;
  while (count < 2 * activeTable.roms.size()) count *= 2;
  slots.assign(count, 0);
  slotMask = count - 1;
  for (std::size_t i = 0; i < activeTable.roms.size(); ++i) {
    const DatRom& rom = activeTable.roms[i];
    if (rom.size > datLargestFile) continue;
    std::uint32_t& slot = slotFor(keyOf(rom.crc, rom.size));
    if (slot == 0) slot = static_cast<std::uint32_t>(i + 1);  // else an earlier entry has this key
  }
}

}  // namespace

void useDatTable(DatTable&& table) {
  activeTable = std::move(table);
  active = true;
  buildIndex();
}

bool datTableActive() { return active; }

const DatTable& datTable() { return activeTable; }

int findDatEntry(std::uint32_t crc, std::uint64_t size) {
  if (!active || size > datLargestFile) return -1;
  return static_cast<int>(slotFor(keyOf(crc, size))) - 1;
}

const char* datGameFileName(std::uint32_t game) {
  const std::vector<DatFileName>& names = activeTable.fileNames;
  auto found = std::lower_bound(names.begin(), names.end(), game,
                                [](const DatFileName& name, std::uint32_t index) { return name.game < index; });
  return found != names.end() && found->game == game ? found->name.c_str() : activeTable.gameNames.c_str(game);
}
