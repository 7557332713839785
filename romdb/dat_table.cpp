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

// The index: (key, entry) pairs sorted by key, then by entry, so the first
// pair of a key is the first entry in file order. One block, no per-entry
// allocation, built in one sort.
std::vector<std::pair<std::uint64_t, int>>& index = *new std::vector<std::pair<std::uint64_t, int>>;

// Every size some indexed entry has, sorted, once each.
std::vector<std::uint64_t>& sizes = *new std::vector<std::uint64_t>;

void collectSizes() {
  sizes.clear();
  for (const auto& pair : index) {
    std::uint64_t size = pair.first >> 32;
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
}

void buildIndex() {
  index.clear();
  index.reserve(activeTable.roms.size());
  for (std::size_t i = 0; i < activeTable.roms.size(); ++i) {
    const DatRom& rom = activeTable.roms[i];
    if (rom.size <= datLargestFile) index.emplace_back(keyOf(rom.crc, rom.size), static_cast<int>(i));
  }
  std::sort(index.begin(), index.end());
  collectSizes();
}

}  // namespace

void useDatTable(DatTable&& table) {
  activeTable = std::move(table);
  active = true;
  buildIndex();
}

bool datTableActive() { return active; }

const DatTable& datTable() { return activeTable; }

bool datHasSize(std::uint64_t size) { return std::binary_search(sizes.begin(), sizes.end(), size); }

int findDatEntry(std::uint32_t crc, std::uint64_t size) {
  if (!active || size > datLargestFile) return -1;
  std::uint64_t key = keyOf(crc, size);
  auto found = std::lower_bound(index.begin(), index.end(), std::make_pair(key, -1));
  return found != index.end() && found->first == key ? found->second : -1;
}
