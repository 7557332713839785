/*
 * Builds and reads the database files the way the checks expect them: an 8-byte header (the four
 * letters, three zero bytes and the table's version byte) followed by fixed-size records. Each
 * record is a big-endian CRC-32, optionally followed by a big-endian data size. builtInTrialTable
 * maps each built-in entry's 4-byte record to its entry, while datTrialTable lists the
 * collection's distinct (entry, size) pairs as a DAT and maps their 8-byte records. readRecords
 * splits a file back into records of the table's size.
 */
#include "trial_table.h"

#include <cstdint>
#include <map>
#include <utility>

#include "dat/dat_file.h"
#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/dat_writer.h"

namespace {

constexpr std::size_t headerSize = 128;

void appendBe32(std::string* bytes, std::uint32_t value) {
  // Most significant byte first: 0x12345678 appends 0x12, 0x34, 0x56, 0x78.
  for (int shift = 24; shift >= 0; shift -= 8) *bytes += static_cast<char>(value >> shift);
}

std::string databaseHeader(unsigned char version) { return std::string("NUVO\0\0\0", 7) + static_cast<char>(version); }

std::string record(std::uint32_t crc, const std::size_t* dataSize) {
  std::string bytes;
  appendBe32(&bytes, crc);
  if (dataSize != nullptr) appendBe32(&bytes, static_cast<std::uint32_t>(*dataSize));
  return bytes;
}

}  // namespace

std::string TrialTable::recordOf(const TrialFile& file) const {
  if (file.entry < 0) return "";
  // The size stored is the data behind the 128-byte header: an 8320-byte image gives 8192, and
  // 16512 gives 16384.
  std::size_t dataSize = file.imageSize - headerSize;
  return record(knownEntryCrc(KnownRomTable[file.entry]), recordsHoldSize ? &dataSize : nullptr);
}

std::string TrialTable::databaseOf(const std::vector<std::string>& records) const {
  std::string bytes = databaseHeader(version);
  for (const std::string& r : records) bytes += r;
  return bytes;
}

TrialTable builtInTrialTable() {
  TrialTable table;
  table.databaseName = "Nuvo7800.db";
  for (int entry = 0; entry < knownRomCount; ++entry) {
    // Built-in records carry only the CRC, so the size argument is null here.
    table.entryOfRecord[record(knownEntryCrc(KnownRomTable[entry]), nullptr)] = entry;
  }
  return table;
}

TrialTable datTrialTable(const TrialCollection& collection, const std::string& setName, std::string* datText) {
  TrialTable table;
  table.databaseName = setName + ".db";
  table.version = 11;
  table.recordsHoldSize = true;
  table.keepsUnknownRecords = true;
  // Each built-in entry and size once, in the order of the built-in table
  // and then by size; every game its own name, which its rom carries too.
  std::map<std::pair<int, std::size_t>, bool> listed;
  for (const TrialFile& file : collection.files) {
    // The map's ordering (entry, then data size) sets the order of the DAT's games, and each pair
    // is listed once however many copies share it.
    if (file.entry >= 0) listed[{file.entry, file.imageSize - headerSize}] = true;
  }
  const BuiltInTable builtIn;
  DatFile dat;
  dat.name = setName;
  dat.version = "1";
  DatRomNames romNames;
  for (const auto& [key, unused] : listed) {
    const auto& [entry, dataSize] = key;
    // The size is shown in whole KiB, so 8192 gives " (8K)" and 32768 gives " (32K)".
    std::string game = std::string(builtIn.displayName(entry)) + " (" + std::to_string(dataSize / 1024) + "K)";
    dat.games.push_back(game);
    std::uint32_t crc = knownEntryCrc(KnownRomTable[entry]);
    dat.entries.push_back(DatEntry{dataSize, crc, static_cast<std::uint32_t>(dat.games.size() - 1)});
    romNames.push_back(game + ".a78");
    // The value is the record's place among the DAT's entries, not the built-in entry number; it
    // matches the game's index because each game gets exactly one entry.
    table.entryOfRecord[record(crc, &dataSize)] = static_cast<int>(dat.entries.size() - 1);
  }
  *datText = xmlDatText(dat, &romNames);
  return table;
}

bool readRecords(const std::string& bytes, const TrialTable& table, std::vector<std::string>* records) {
  records->clear();
  if (bytes.empty()) return true;
  const std::size_t size = table.recordSize();
  // With 4-byte records, an 8-byte header plus 12 bytes holds three records, while 8 plus 6 leaves
  // 2 over and is refused; a file shorter than the header fails the comparison.
  if (bytes.compare(0, 8, databaseHeader(table.version)) != 0 || (bytes.size() - 8) % size != 0) return false;
  for (std::size_t at = 8; at < bytes.size(); at += size) records->push_back(bytes.substr(at, size));
  return true;
}
