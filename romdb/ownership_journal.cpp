#include "romdb/ownership_journal.h"

#include "core/log.h"
#include "platform/platform.h"
#include "romdb/collection_database.h"

namespace {

constexpr std::size_t largestRecord = 16;

}  // namespace

std::string journalName(const RomTable& table) { return table.databaseFileName() + ".journal"; }

OwnershipJournal::~OwnershipJournal() {
  sync();
  if (file_ != nullptr) std::fclose(file_);
}

// Opened at the first record; a new journal starts with the database's
// header, so that a journal of another table or version is never merged.
bool OwnershipJournal::open() {
  if (file_ != nullptr) return true;
  if (unusable_ || run_.noDatabase || !prepareDatabaseFolder(run_.folders)) {
    unusable_ = true;
    return false;
  }
  std::string name = journalName(table_);
  file_ = openOutputFile(run_.folders, name.c_str(), "ab");
  if (file_ == nullptr) {
    unusable_ = true;
    return false;
  }
  if (std::ftell(file_) == 0) writeDatabaseHeader(file_, table_);
  return true;
}

void OwnershipJournal::record(int entry) {
  if (!open()) return;
  unsigned char record[largestRecord];
  table_.putDatabaseRecord(entry, record);
  std::fwrite(record, 1, table_.databaseRecordSize(), file_);
  std::fflush(file_);
  unsynced_ = true;
}

void OwnershipJournal::sync() {
  if (file_ == nullptr || !unsynced_) return;
  syncFile(file_);
  unsynced_ = false;
}

void mergeJournal(const RunState& run, RomTable& table) {
  if (run.noDatabase) return;
  std::string name = journalName(table);
  if (readOwnershipFile(run.folders, name.c_str(), table)) {
    logMessage("Taking in the ownership an interrupted run recorded in %s\n", name.c_str());
  }
}

void removeJournal(const RunState& run, const RomTable& table) {
  std::string path = outputPathOf(run.folders, journalName(table).c_str());
  removeFile(path.c_str());
}
