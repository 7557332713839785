// Several DAT tables used in one run as one table: the entries of the first
// DAT given, then the second's, and so on. An image is looked up in all of
// them (it may be entries of several), and the first DAT that has it names
// it. Every part keeps its own counters, database, journal, group of the
// lists and fixdat; this table only numbers their entries in turn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "romdb/rom_table.h"

class JoinedTable : public RomTable {
 public:
  /// The parts in command-line order; they share their match rules, as DAT
  /// tables do (the first part's are used).
  explicit JoinedTable(std::vector<std::unique_ptr<RomTable>> parts);

  int entryCount() const override { return starts_.back(); }
  std::uint32_t entryCrc(int entry) const override { return at(entry).entryCrc(local(entry)); }
  const char* fullName(int entry) const override { return at(entry).fullName(local(entry)); }
  const char* displayName(int entry) const override { return at(entry).displayName(local(entry)); }
  const MatchRules& rules() const override { return parts_.front()->rules(); }
  void findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const override;
  void findWholeFile(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const override;

  /// The parts' databases are written one by one through part(); these
  /// name the first part's.
  std::string databaseFileName() const override { return parts_.front()->databaseFileName(); }
  unsigned char databaseVersion() const override { return parts_.front()->databaseVersion(); }
  std::size_t databaseRecordSize() const override { return parts_.front()->databaseRecordSize(); }
  void putDatabaseRecord(int entry, unsigned char* record) const override {
    at(entry).putDatabaseRecord(local(entry), record);
  }
  int findDatabaseRecord(const unsigned char* record, int hint) const override {
    return parts_.front()->findDatabaseRecord(record, hint);
  }

  bool datFacts(int entry, RomDatFacts* facts) const override { return at(entry).datFacts(local(entry), facts); }
  std::string datHeaderName() const override { return parts_.front()->datHeaderName(); }
  /// Every extension any part asks for.
  std::string imageExtensions() const override { return extensions_; }
  bool hasHashes() const override { return hasHashes_; }
  const RomHashes* entryHashes(int entry) const override { return at(entry).entryHashes(local(entry)); }

  std::int64_t haveCount(int entry) const override { return at(entry).haveCount(local(entry)); }
  std::int64_t runCount(int entry) const override { return at(entry).runCount(local(entry)); }
  void markOwned(int entry) override { parts_[partOf(entry)]->markOwned(local(entry)); }
  void countFound(int entry) override { parts_[partOf(entry)]->countFound(local(entry)); }

  int partCount() const override { return static_cast<int>(parts_.size()); }
  RomTable& part(int index) override { return *parts_[static_cast<std::size_t>(index)]; }
  const RomTable& part(int index) const override { return *parts_[static_cast<std::size_t>(index)]; }
  int partStart(int index) const override { return starts_[static_cast<std::size_t>(index)]; }
  int partOf(int entry) const override;

 private:
  const RomTable& at(int entry) const { return *parts_[static_cast<std::size_t>(partOf(entry))]; }
  int local(int entry) const { return entry - partStart(partOf(entry)); }
  void appendFound(bool wholeFiles, std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const;

  std::vector<std::unique_ptr<RomTable>> parts_;
  // The first entry of each part, and the total behind the last.
  std::vector<int> starts_;
  std::string extensions_;
  bool hasHashes_ = false;
};
