// The built-in table of known images: 130 entries, each the CRC-32 of an
// image's data behind its 128-byte header and the image's name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "romdb/rom_table.h"

constexpr int knownRomCount = 130;

/// Each entry: eight lower-case hex CRC digits, a blank, the name. Sorted by
/// name in byte order, a name that begins a longer one sorting after it;
/// the Have list and the database reader rely on this order.
extern const char* const KnownRomTable[knownRomCount];

class BuiltInTable : public RomTable {
 public:
  BuiltInTable();

  std::uint32_t entryCrc(int entry) const override { return crcs_[static_cast<std::size_t>(entry)]; }
  const char* fullName(int entry) const override;
  const char* displayName(int entry) const override {
    return displayNames_[static_cast<std::size_t>(entry)].c_str();
  }
  const MatchRules& rules() const override { return rules_; }
  /// The size is not looked at: the built-in entries list none. Their CRCs
  /// differ, so there is one entry at most.
  void findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const override;
  void findWholeFile(std::uint32_t, std::uint64_t, std::vector<int>*) const override {}
  /// The entry of a CRC, or -1.
  int find(std::uint32_t crc) const;

  /// "Nuvo7800.db", version 10, records of one CRC-32 each.
  std::string databaseFileName() const override;
  unsigned char databaseVersion() const override { return 10; }
  std::size_t databaseRecordSize() const override { return 4; }
  void putDatabaseRecord(int entry, unsigned char* record) const override;
  int findDatabaseRecord(const unsigned char* record, int hint) const override;

 private:
  std::array<std::uint32_t, knownRomCount> crcs_{};
  std::array<std::string, knownRomCount> displayNames_;
  MatchRules rules_;
};

/// The display name of a built-in entry's full name: without {...} and
/// <...> annotations (either closing character ends either kind).
std::string withoutAnnotations(const char* fullName);
