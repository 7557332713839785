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
    : RomTable(static_cast<int>(contents.roms.size())), contents_(std::move(contents)) {
  // A DAT lists sizes of its own: anything from one byte to the bound may
  // be an entry.
  rules_.smallestCandidate = 1;
  rules_.largestCandidate = datLargestFile;
  rules_.largestGzipContent = datLargestFile;
  rules_.matchesWholeFiles = true;
  buildIndex();
}

const char* DatTable::fullName(int entry) const {
  std::uint32_t game = rom(entry).game;
  const std::vector<DatGameText>& texts = contents_.printableGames;
  auto found = std::lower_bound(texts.begin(), texts.end(), game,
                                [](const DatGameText& text, std::uint32_t index) { return text.game < index; });
  return found != texts.end() && found->game == game ? found->name.c_str() : contents_.gameNames.c_str(game);
}

std::uint64_t DatTable::keyOfEntry(std::uint32_t slot) const {
  const DatRom& found = contents_.roms[slot - 1];
  return keyOf(found.crc, found.size);
}

// The place of the slot that holds `key`, or of the empty slot where it
// would go. The key is read from the entry, which keeps the block small.
std::size_t DatTable::slotFor(std::uint64_t key) const {
  std::size_t at = firstSlot(key, slotMask_);
  while (slots_[at] != 0 && keyOfEntry(slots_[at]) != key) at = (at + 1) & slotMask_;
  return at;
}

// One pass in file order, so the first entry of a key keeps its slot and
// the others follow it in file order. No allocation per entry, no search
// that grows with the table.
void DatTable::buildIndex() {
  std::size_t count = 16;
  while (count < 2 * contents_.roms.size()) count *= 2;
  slots_.assign(count, 0);
  slotMask_ = count - 1;
  next_.assign(contents_.roms.size(), 0);
  std::vector<std::uint32_t> last(count, 0);  // per slot, the last entry of its key so far
  for (std::size_t i = 0; i < contents_.roms.size(); ++i) {
    const DatRom& entry = contents_.roms[i];
    if (entry.size > datLargestFile) continue;
    std::size_t at = slotFor(keyOf(entry.crc, entry.size));
    auto number = static_cast<std::uint32_t>(i + 1);
    if (slots_[at] == 0) {
      slots_[at] = number;
    } else {
      next_[last[at] - 1] = number;
    }
    last[at] = number;
  }
}

int DatTable::findFirst(std::uint32_t crc, std::uint64_t size) const {
  if (size > datLargestFile) return -1;
  return static_cast<int>(slots_[slotFor(keyOf(crc, size))]) - 1;
}

void DatTable::findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const {
  if (size > datLargestFile) return;
  for (std::uint32_t number = slots_[slotFor(keyOf(crc, size))]; number != 0; number = next_[number - 1]) {
    entries->push_back(static_cast<int>(number - 1));
  }
}

void DatTable::putDatabaseRecord(int entry, unsigned char* record) const {
  putBe32(record, entryCrc(entry));
  // Entries above 4 GiB are never matched, so the size always fits.
  putBe32(record + 4, static_cast<std::uint32_t>(entrySize(entry)));
}

int DatTable::findDatabaseRecord(const unsigned char* record, int) const {
  return findFirst(readBe32(record), readBe32(record + 4));
}

bool DatTable::datFacts(int entry, RomDatFacts* facts) const {
  const DatRom& found = rom(entry);
  facts->game = found.game;
  facts->gameName = fullName(entry);
  const NameList& roms = contents_.romNames;
  facts->romName = roms.size() == contents_.roms.size() ? roms.c_str(index(entry)) : displayName(entry);
  facts->size = found.size;
  facts->hashes = entryHashes(entry);
  return true;
}
