// The end of a rename, move, in-place or list run: the Have list, the
// collection database and the Dupes lists, in one pass over the table.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "romdb/collection_database.h"
#include "romdb/collection_lists.h"
#include "romdb/ownership_journal.h"

namespace {

// The two Dupes lists, staged like the Have list: the global one is
// rewritten, the session one grows by this session's lines.
struct DupesLists {
  explicit DupesLists(RunState& runState) : run(runState) {}
  RunState& run;
  StagedFile global;   // previous + this session
  StagedFile session;  // every session so far
  bool sessionStarted = false;
  int total = 0;

  // A list that cannot be staged keeps its old file, and the run fails.
  void opened(bool ok, const char* baseName) {
    if (ok) return;
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, baseName).c_str());
    run.failed = true;
  }
};

// A part's database, staged, and the part whose journal goes once it is
// committed.
struct PartDatabase {
  const RomTable* part = nullptr;
  StagedFile file;
};

// Every file of the run's end in one commit, the databases after the lists
// and before the Dupes lists; a journal goes once its database holds what
// it recorded.
void commitAll(RunState& run, const std::vector<StagedFile*>& lists, std::vector<PartDatabase>* databases,
               const std::vector<StagedFile*>& after = {}) {
  std::vector<StagedFile*> open;
  std::vector<const RomTable*> journalOf;
  auto add = [&](StagedFile* file, const RomTable* part) {
    if (file->file == nullptr) return;
    open.push_back(file);
    journalOf.push_back(part);
  };
  for (StagedFile* file : lists) add(file, nullptr);
  for (PartDatabase& database : *databases) add(&database.file, database.part);
  for (StagedFile* file : after) add(file, nullptr);
  std::vector<bool> committed = commitStagedFiles(open);
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (!committed[i]) run.failed = true;
    if (committed[i] && journalOf[i] != nullptr) removeJournal(run, *journalOf[i]);
  }
}

void writeDupes(const RomTable& table, int index, DupesLists* dupes) {
  const char* name = table.displayName(index);
  if (table.haveCount(index) > 1) {
    ++dupes->total;
    if (dupes->total == 1) {
      dupes->opened(openStagedFile(dupes->run.folders, "7800DupesG", "w", &dupes->global), "7800DupesG");
    }
    if (dupes->global.file != nullptr) {
      std::fprintf(dupes->global.file, "%s [%lld copies]\n", name, static_cast<long long>(table.haveCount(index)));
    }
  }
  if (table.runCount(index) > 1) {
    if (!dupes->sessionStarted) {
      dupes->sessionStarted = true;
      logMessage("Multiple copies of the following were found (this session):\n");
      dupes->opened(openStagedAppend(dupes->run.folders, "7800DupesL", &dupes->session), "7800DupesL");
    }
    char line[400];
    formatText(line, sizeof line, "%s [%lld copies]\n", name, static_cast<long long>(table.runCount(index)));
    logMessage("%s", line);
    if (dupes->session.file != nullptr) std::fputs(line, dupes->session.file);
  }
}

// A file the run exists to write: without it the run has failed.
void failWriting(RunState& run, const std::string& path) {
  logMessage("Cannot write %s, keeping the old file\n", path.c_str());
  run.failed = true;
}

// The database's folder may be a per-user folder not made yet.
bool openDatabase(RunState& run, const std::string& name, StagedFile* database) {
  if (prepareDatabaseFolder(run.folders) && openStagedFile(run.folders, name.c_str(), "wb", database)) return true;
  failWriting(run, outputPathOf(run.folders, name.c_str()));
  return false;
}

// The heading, logged and written; a DAT's list carries its mark between
// the heading's line and its blank line. In a run of several DATs each
// part's group stands apart by an empty line, and the console is told whose
// each heading is.
void writeHaveHeading(const RomTable& table, int index, int owned, FILE* file) {
  const RomTable& part = table.part(index);
  char heading[200];
  formatText(heading, sizeof heading, "You have %d of %d known %s %s (%s)\n\n", owned, part.entryCount(),
             systemName, romWord, programVersion);
  std::string mark = part.listMark();
  if (table.partCount() > 1) {
    logMessage("%.*s\n%s\n\n", static_cast<int>(std::strlen(heading) - 2), heading, mark.c_str());
  } else {
    logMessage("%s", heading);
  }
  if (index > 0) std::fputs("\n", file);
  if (mark.empty()) {
    std::fprintf(file, " %s", heading);
  } else {
    std::fprintf(file, " %.*s\n %s\n\n", static_cast<int>(std::strlen(heading) - 2), heading, mark.c_str());
  }
}

int countOwned(const RomTable& table) {
  int owned = 0;
  const int entries = table.entryCount();
  for (int i = 0; i < entries; ++i) owned += table.haveCount(i) != 0;
  return owned;
}

// One part's group of the Have list, its database and its lines of the
// Dupes lists.
void writePart(RunState& run, const RomTable& table, int index, FILE* have, PartDatabase* database,
               DupesLists* dupes) {
  const RomTable& part = table.part(index);
  int owned = countOwned(part);
  writeHaveHeading(table, index, owned, have);
  // A DAT run that owns nothing still writes its group of the Have list,
  // which replaces another table's: its database has nothing new to record.
  if (owned == 0) return;
  const std::string databaseName = part.databaseFileName();
  bool databaseOpen = !run.noDatabase && openDatabase(run, databaseName, &database->file);
  if (databaseOpen) writeDatabaseHeader(database->file.file, part);
  if (run.noDatabase) logMessage("NODB specified, %s was not updated\n", databaseName.c_str());
  const int entries = part.entryCount();
  for (int i = 0; i < entries; ++i) {
    if (part.haveCount(i) == 0) continue;
    std::fprintf(have, "%s\n", part.displayName(i));
    if (databaseOpen) writeDatabaseRecord(database->file.file, part, i);
    writeDupes(part, i, dupes);
  }
  // What this table cannot judge goes on as it was.
  const std::vector<unsigned char>& kept = part.keptRecords();
  if (databaseOpen && !kept.empty()) std::fwrite(kept.data(), 1, kept.size(), database->file.file);
}

}  // namespace

void writeHaveAndDatabase(RunState& run, const RomTable& table, StagedFile* missList) {
  // A run killed while these were staged left their temporary files behind;
  // a run that writes nothing (owns nothing, NODB, no duplicates) must still
  // clear them.
  discardStagedFiles(run.folders, "7800Have");
  for (int index = 0; index < table.partCount(); ++index) {
    discardStagedFiles(run.folders, table.part(index).databaseFileName().c_str());
  }
  discardStagedFiles(run.folders, "7800DupesG");
  discardStagedFiles(run.folders, "7800DupesL");
  std::vector<PartDatabase> databases(static_cast<std::size_t>(table.partCount()));
  if (countOwned(table) == 0 && table.listMark().empty() && table.partCount() == 1) {
    // The built-in table's: earlier runs' files stay as they are.
    commitAll(run, {missList}, &databases);
    // Owning nothing, the table took in no record of a journal: what this
    // run's own journal holds are images it failed to place, still where
    // the next walk finds them. Kept, it would be taken in by every run.
    removeJournal(run, table);
    return;
  }
  StagedFile have;
  if (!openStagedFile(run.folders, "7800Have", "w", &have)) {
    failWriting(run, "7800Have.txt");
    commitAll(run, {missList}, &databases);
    return;
  }
  DupesLists dupes(run);
  for (int index = 0; index < table.partCount(); ++index) {
    PartDatabase& database = databases[static_cast<std::size_t>(index)];
    database.part = &table.part(index);
    writePart(run, table, index, have.file, &database, &dupes);
  }
  commitAll(run, {missList, &have}, &databases, {&dupes.global, &dupes.session});
  if (dupes.total != 0) logMessage("%d duplicates in total were found (previous + this session)\n", dupes.total);
}
