/*
 * Numbers several tables' entries in turn: starts_ holds each part's first entry, so an entry
 * finds its part by binary search and its own number by subtraction, and each lookup asks the
 * parts in order.
 */
#include "romdb/joined_table.h"

#include <algorithm>
#include <utility>

namespace {

// ".a78.bin" and ".a78.lnx" give ".a78.bin.lnx": each extension once, in the
// order met.
void addExtensions(const std::string& list, std::string* joined) {
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t next = list.find('.', at + 1);
    if (next == std::string::npos) next = list.size();
    std::string extension = list.substr(at, next - at);
    std::string padded = *joined + ".";
    // The trailing dots keep ".a7" from matching inside ".a78": only a whole extension already
    // listed is skipped.
    if (padded.find(extension + ".") == std::string::npos) *joined += extension;
    at = next;
  }
}

}  // namespace

JoinedTable::JoinedTable(std::vector<std::unique_ptr<RomTable>> parts) : RomTable(0), parts_(std::move(parts)) {
  starts_.push_back(0);
  for (const std::unique_ptr<RomTable>& part : parts_) {
    starts_.push_back(starts_.back() + part->entryCount());
    addExtensions(part->imageExtensions(), &extensions_);
    hasHashes_ |= part->hasHashes();
  }
}

int JoinedTable::partOf(int entry) const {
  // With starts 0, 5, 9, entry 5 puts upper_bound at index 2, so part 1; with starts 0, 5, 5, 9,
  // the empty part's repeated start is passed over and entry 5 lands in part 2.
  auto after = std::upper_bound(starts_.begin(), starts_.end(), entry);
  return static_cast<int>(after - starts_.begin()) - 1;
}

// Each part's entries in its own order, the parts in turn: table order.
void JoinedTable::appendFound(bool wholeFiles, std::uint32_t crc, std::uint64_t size,
                              std::vector<int>* entries) const {
  for (std::size_t index = 0; index < parts_.size(); ++index) {
    std::size_t first = entries->size();
    if (wholeFiles) {
      parts_[index]->findWholeFile(crc, size, entries);
    } else {
      parts_[index]->findData(crc, size, entries);
    }
    // Only what this part just appended is shifted from its own numbering to the joined one.
    for (std::size_t i = first; i < entries->size(); ++i) (*entries)[i] += starts_[index];
  }
}

void JoinedTable::findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const {
  appendFound(false, crc, size, entries);
}

void JoinedTable::findWholeFile(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const {
  appendFound(true, crc, size, entries);
}
