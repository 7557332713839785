// A DAT file's entries as the table of known images for one run. The caller
// reads the DAT (the romdb folder does not read files of that format) and
// hands over every rom with a size and a CRC, named after its game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dat_rom.h"
#include "core/name_list.h"
#include "romdb/rom_table.h"

/// The largest image data a DAT entry can be matched with: 8 MiB, so that
/// large home-brew cartridges pass while the one image buffer stays small.
/// A file may be this plus the 128-byte A78 header.
constexpr std::size_t datLargestData = std::size_t(8) << 20;
constexpr std::size_t datLargestFile = datLargestData + 128;

/// A game's name as a file name, where that differs from the name as
/// written: few names need one, so only those are stored.
struct DatFileName {
  std::uint32_t game = 0;  ///< index into DatContents::gameNames
  std::string name;
};

/// What a DAT run's table is made of.
struct DatContents {
  std::string databaseBase;           ///< the ownership file's name without ".db"
  NameList gameNames;                 ///< as written in the DAT
  std::vector<DatFileName> fileNames;  ///< by rising game index
  std::vector<DatRom> roms;           ///< in file order
};

class DatTable : public RomTable {
 public:
  /// Takes the contents as they are and builds the index on CRC and size.
  explicit DatTable(DatContents&& contents);

  std::uint32_t entryCrc(int entry) const override { return rom(entry).crc; }
  std::uint64_t entrySize(int entry) const { return rom(entry).size; }
  const char* fullName(int entry) const override { return contents_.gameNames.c_str(rom(entry).game); }
  const char* displayName(int entry) const override { return gameFileName(rom(entry).game); }
  const MatchRules& rules() const override { return rules_; }
  /// Index of the first entry, in file order, with this CRC and size; -1
  /// when none. A hash index, never a linear search.
  int findData(std::uint32_t crc, std::uint64_t size) const override;
  int findWholeFile(std::uint32_t crc, std::uint64_t size) const override { return findData(crc, size); }

  /// The database base name + ".db", version 11, records of CRC and size:
  /// CRC-32 values alone collide among the hundred thousand entries a DAT
  /// may hold.
  std::string databaseFileName() const override { return contents_.databaseBase + ".db"; }
  unsigned char databaseVersion() const override { return 11; }
  std::size_t databaseRecordSize() const override { return 8; }
  void putDatabaseRecord(int entry, unsigned char* record) const override;
  int findDatabaseRecord(const unsigned char* record, int hint) const override;

  const DatContents& contents() const { return contents_; }

 private:
  const DatRom& rom(int entry) const { return contents_.roms[static_cast<std::size_t>(entry)]; }
  const char* gameFileName(std::uint32_t game) const;
  std::size_t slotFor(std::uint64_t key) const;
  std::uint64_t keyOfEntry(std::uint32_t slot) const;
  void buildIndex();

  DatContents contents_;
  MatchRules rules_;
  // Open addressing in one block of at least twice as many slots as
  // entries; a slot holds an entry's number plus one (0: empty).
  std::vector<std::uint32_t> slots_;
  std::size_t slotMask_ = 0;
};
