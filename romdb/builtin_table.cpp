#include "romdb/builtin_table.h"

#include <cstdlib>

#include "core/build_constants.h"

namespace {
constexpr int crcDigits = 8;
constexpr int nameStart = crcDigits + 1;  // behind the CRC and its blank
}  // namespace

BuiltInTable::BuiltInTable() : RomTable(knownRomCount) {
  for (int i = 0; i < knownRomCount; ++i) {
    crcs_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(std::strtoul(KnownRomTable[i], nullptr, 16));
    displayNames_[static_cast<std::size_t>(i)] = withoutAnnotations(fullName(i));
  }
  rules_.smallestCandidate = smallestImageSize;
  rules_.largestCandidate = largestCandidateSize;
  rules_.largestGzipContent = largestImageSize;
  rules_.needsHeaderAndAcceptedSize = true;
}

const char* BuiltInTable::fullName(int entry) const { return KnownRomTable[entry] + nameStart; }

int BuiltInTable::find(std::uint32_t crc) const {
  for (int i = 0; i < knownRomCount; ++i) {
    if (crcs_[static_cast<std::size_t>(i)] == crc) return i;
  }
  return -1;
}

void BuiltInTable::findData(std::uint32_t crc, std::uint64_t, std::vector<int>* entries) const {
  int entry = find(crc);
  if (entry >= 0) entries->push_back(entry);
}

std::string BuiltInTable::databaseFileName() const { return std::string(programName) + ".db"; }

void BuiltInTable::putDatabaseRecord(int entry, unsigned char* record) const { putBe32(record, entryCrc(entry)); }

// Records are written in table order, so each is normally found by a search
// that starts where the previous one matched; other orders take a second,
// full search.
int BuiltInTable::findDatabaseRecord(const unsigned char* record, int hint) const {
  std::uint32_t crc = readBe32(record);
  for (int i = hint; i < knownRomCount; ++i) {
    if (crcs_[static_cast<std::size_t>(i)] == crc) return i;
  }
  return find(crc);
}

std::string withoutAnnotations(const char* in) {
  std::string name;
  while (*in != '\0') {
    if (*in == '<' || *in == '{') {
      // Either closing character ends either kind of annotation.
      while (*in != '\0' && *in != '>' && *in != '}') ++in;
      if (*in == '\0') break;
      ++in;
      continue;
    }
    name += *in++;
  }
  return name;
}
