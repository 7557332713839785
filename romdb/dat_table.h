// A DAT file's entries as the table of known images for one run. The caller
// reads the DAT (the romdb folder does not read files of that format) and
// hands over every rom with a size and a CRC, its game's name and the name
// it is to be known by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dat_rom.h"
#include "core/name_list.h"
#include "core/rom_hashes.h"
#include "romdb/rom_table.h"

/// The largest image data a DAT entry can be matched with: 8 MiB, so that
/// large home-brew cartridges pass while the one image buffer stays small.
/// A file may be this plus the 128-byte A78 header.
constexpr std::size_t datLargestData = std::size_t(8) << 20;
constexpr std::size_t datLargestFile = datLargestData + 128;

/// A game's name as the text outputs show it, where that differs from the
/// name as written (a name holding control characters): few do, so only
/// those are stored.
struct DatGameText {
  std::uint32_t game = 0;  ///< index into DatContents::gameNames
  std::string name;
};

/// What a DAT run's table is made of.
struct DatContents {
  std::string name;                       ///< the DAT header's name, description and version
  std::string description;
  std::string version;
  std::string databaseBase;               ///< the ownership file's name without ".db"
  NameList gameNames;                     ///< as written in the DAT
  std::vector<DatGameText> printableGames;  ///< by rising game index
  NameList displayNames;                  ///< one per rom: its name as a file name, without extension
  NameList romNames;                      ///< one per rom, as written (may be empty)
  std::vector<DatRom> roms;               ///< in file order
  std::string imageExtensions;            ///< ".a78" and the extensions of the roms' names (".a78.bin")
  /// The roms' SHA-1, MD5 and SHA-256: empty, or one per rom.
  std::vector<RomHashes> hashes;
};

class DatTable : public RomTable {
 public:
  /// Takes the contents as they are and builds the index on CRC and size.
  explicit DatTable(DatContents&& contents);

  std::uint32_t entryCrc(int entry) const override { return rom(entry).crc; }
  std::uint64_t entrySize(int entry) const { return rom(entry).size; }
  /// The game's name, control characters shown as "_".
  const char* fullName(int entry) const override;
  const char* displayName(int entry) const override { return contents_.displayNames.c_str(index(entry)); }
  const MatchRules& rules() const override { return rules_; }
  /// Every entry with this CRC and size, in file order: the same rom may
  /// stand in several games. A hash index, never a linear search.
  void findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const override;
  void findWholeFile(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const override {
    findData(crc, size, entries);
  }
  /// The first entry, in file order, with this CRC and size; -1 when none.
  int findFirst(std::uint32_t crc, std::uint64_t size) const;

  /// The database base name + ".db", version 11, records of CRC and size:
  /// CRC-32 values alone collide among the hundred thousand entries a DAT
  /// may hold.
  std::string databaseFileName() const override { return contents_.databaseBase + ".db"; }
  unsigned char databaseVersion() const override { return 11; }
  std::size_t databaseRecordSize() const override { return 8; }
  void putDatabaseRecord(int entry, unsigned char* record) const override;
  int findDatabaseRecord(const unsigned char* record, int hint) const override;

  std::string listMark() const override { return "DAT: " + contents_.databaseBase; }
  bool datFacts(int entry, RomDatFacts* facts) const override;
  std::string datHeaderName() const override { return contents_.name.empty() ? contents_.databaseBase : contents_.name; }
  std::string imageExtensions() const override { return contents_.imageExtensions; }
  bool keepsUnknownRecords() const override { return true; }
  bool hasHashes() const override { return !contents_.hashes.empty(); }
  const RomHashes* entryHashes(int entry) const override {
    return index(entry) < contents_.hashes.size() ? &contents_.hashes[index(entry)] : nullptr;
  }

  const DatContents& contents() const { return contents_; }

 private:
  static std::size_t index(int entry) { return static_cast<std::size_t>(entry); }
  const DatRom& rom(int entry) const { return contents_.roms[index(entry)]; }
  std::uint64_t keyOfEntry(std::uint32_t slot) const;
  std::size_t slotFor(std::uint64_t key) const;
  void buildIndex();

  DatContents contents_;
  MatchRules rules_;
  // Open addressing in one block of at least twice as many slots as
  // entries; a slot holds the number plus one of the first entry of a key
  // in file order (0: empty), and each entry the number plus one of the
  // next entry of its key (0: the last).
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint32_t> next_;
  std::size_t slotMask_ = 0;
};
