#include "romdb/dat_table.h"

#include <algorithm>
#include <utility>

namespace {

// CRC and size in one key; roms too large to be matched are not indexed,
// so the size always fits the upper half.
std::uint64_t keyOf(std::uint32_t crc, std::uint64_t size) { return (size << 32) | crc; }

// CRCs are well spread already, sizes are not: mix both halves.
std::size_t firstSlot(std::uint64_t key, std::size_t mask) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ULL;
  return static_cast<std::size_t>(key >> 32) & mask;
}

}  // namespace

DatTable::DatTable(DatContents&& contents)
    : RomTable(static_cast<int>(contents.roms.size()), false), contents_(std::move(contents)) {
  // A DAT lists sizes of its own: anything from one byte to the bound may
  // be an entry.
  rules_.smallestCandidate = 1;
  rules_.largestCandidate = datLargestFile;
  rules_.largestGzipContent = datLargestFile;
  rules_.matchesWholeFiles = true;
  buildIndex();
}

std::uint64_t DatTable::keyOfEntry(std::uint32_t slot) const {
  const DatRom& entry = contents_.roms[slot - 1];
  return keyOf(entry.crc, entry.size);
}

// The place of the slot that holds `key`, or of the empty slot where it
// would go. The key is read from the entry, which keeps the block small.
std::size_t DatTable::slotFor(std::uint64_t key) const {
  std::size_t at = firstSlot(key, slotMask_);
  while (slots_[at] != 0 && keyOfEntry(slots_[at]) != key) at = (at + 1) & slotMask_;
  return at;
}

// Built in one pass in file order, so the first entry of a key keeps its
// slot. No allocation per entry, no search that grows with the table.
void DatTable::buildIndex() {
  std::size_t count = 16;
  while (count < 2 * contents_.roms.size()) count *= 2;
  slots_.assign(count, 0);
  slotMask_ = count - 1;
  for (std::size_t i = 0; i < contents_.roms.size(); ++i) {
    const DatRom& entry = contents_.roms[i];
    if (entry.size > datLargestFile) continue;
    std::uint32_t& slot = slots_[slotFor(keyOf(entry.crc, entry.size))];
    if (slot == 0) slot = static_cast<std::uint32_t>(i + 1);  // else an earlier entry has this key
  }
}

int DatTable::findData(std::uint32_t crc, std::uint64_t size) const {
  if (size > datLargestFile) return -1;
  return static_cast<int>(slots_[slotFor(keyOf(crc, size))]) - 1;
}

void DatTable::putDatabaseRecord(int entry, unsigned char* record) const {
  putBe32(record, entryCrc(entry));
  // Entries above 4 GiB are never matched, so the size always fits.
  putBe32(record + 4, static_cast<std::uint32_t>(entrySize(entry)));
}

// Records of a DAT no longer listed (a newer DAT dropped them) are passed
// over, as the built-in database passes over unknown CRCs.
int DatTable::findDatabaseRecord(const unsigned char* record, int) const {
  return findData(readBe32(record), readBe32(record + 4));
}

const char* DatTable::gameFileName(std::uint32_t game) const {
  const std::vector<DatFileName>& names = contents_.fileNames;
  auto found = std::lower_bound(names.begin(), names.end(), game,
                                [](const DatFileName& name, std::uint32_t index) { return name.game < index; });
  return found != names.end() && found->game == game ? found->name.c_str() : contents_.gameNames.c_str(game);
}
