/*
 * Appends each placed entry's database record to its part's journal, opening the file at the first
 * record, and syncs when asked; the destructor syncs and closes. mergeJournal reads a journal back
 * through the database reader, and removeJournal deletes it.
 */
#include "romdb/ownership_journal.h"

#include "core/log.h"
#include "platform/platform.h"
#include "romdb/collection_database.h"

namespace {

// No table's record may be longer than this, since record() fills a buffer of this size.
constexpr std::size_t largestRecord = 16;

}  // namespace

std::string journalName(const RomTable& table) { return table.databaseFileName() + ".journal"; }

OwnershipJournal::~OwnershipJournal() {
  sync();
  for (PartJournal& part : parts_) {
    if (part.file != nullptr) std::fclose(part.file);
  }
}

// Opened at the first record; a new journal starts with the database's
// header, so that a journal of another table or version is never merged.
bool OwnershipJournal::open(int index) {
  PartJournal& journal = parts_[static_cast<std::size_t>(index)];
  if (journal.file != nullptr) return true;
  // Once a part fails to open it is never tried again in this run, and its records are dropped.
  if (journal.unusable || run_.noDatabase || !prepareDatabaseFolder(run_.folders)) {
    journal.unusable = true;
    return false;
  }
  const RomTable& part = table_.part(index);
  std::string name = journalName(part);
  journal.file = openOutputFile(run_.folders, name.c_str(), "ab");
  if (journal.file == nullptr) {
    journal.unusable = true;
    return false;
  }
  // The header goes only into a journal whose position is 0 on opening; a journal already begun
  // keeps its own.
  if (std::ftell(journal.file) == 0) writeDatabaseHeader(journal.file, part);
  return true;
}

void OwnershipJournal::record(int entry) {
  int index = table_.partOf(entry);
  if (!open(index)) return;
  PartJournal& journal = parts_[static_cast<std::size_t>(index)];
  unsigned char record[largestRecord];
  // The part numbers its own entries, so the joined entry is shifted back by the part's start.
  table_.part(index).putDatabaseRecord(entry - table_.partStart(index), record);
  std::fwrite(record, 1, table_.part(index).databaseRecordSize(), journal.file);
  std::fflush(journal.file);
  journal.unsynced = true;
}

void OwnershipJournal::sync() {
  for (PartJournal& journal : parts_) {
    if (journal.file == nullptr || !journal.unsynced) continue;
    syncFile(journal.file);
    journal.unsynced = false;
  }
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
