#include "romdb/dat_table.h"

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
// keeps its slot. No allocation per entry, no search that grows with the
// table.
struct Slot {
  std::uint64_t key = 0;
  int entry = -1;  // -1: empty
};
std::vector<Slot>& slots = *new std::vector<Slot>;
std::size_t slotMask = 0;

// CRCs are well spread already, sizes are not: mix both halves.
std::size_t firstSlot(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ULL;
  return static_cast<std::size_t>(key >> 32) & slotMask;
}

// The slot that holds `key`, or the empty slot where it would go.
Slot& slotFor(std::uint64_t key) {
  std::size_t at = firstSlot(key);
  while (slots[at].entry >= 0 && slots[at].key != key) at = (at + 1) & slotMask;
  return slots[at];
}

void buildIndex() {
  std::size_t count = 16;
  while (count < 2 * activeTable.roms.size()) count *= 2;
  slots.assign(count, Slot());
  slotMask = count - 1;
  for (std::size_t i = 0; i < activeTable.roms.size(); ++i) {
    const DatRom& rom = activeTable.roms[i];
    if (rom.size > datLargestFile) continue;
    Slot& slot = slotFor(keyOf(rom.crc, rom.size));
    if (slot.entry >= 0) continue;  // an earlier entry has this CRC and size
    slot = Slot{keyOf(rom.crc, rom.size), static_cast<int>(i)};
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
  return slotFor(keyOf(crc, size)).entry;
}
