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

// Every file of the run's end in one commit; the journal goes once the
// database holds what it recorded.
void commitAll(RunState& run, const RomTable& table, const std::vector<StagedFile*>& files, StagedFile* database) {
  std::vector<StagedFile*> open;
  for (StagedFile* file : files) {
    if (file->file != nullptr) open.push_back(file);
  }
  std::vector<bool> committed = commitStagedFiles(open);
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (!committed[i]) run.failed = true;
    if (committed[i] && open[i] == database) removeJournal(run, table);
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
// the heading's line and its blank line.
void writeHaveHeading(const RomTable& table, int owned, FILE* file) {
  char heading[200];
  formatText(heading, sizeof heading, "You have %d of %d known %s %s (%s)\n\n", owned, table.entryCount(),
             systemName, romWord, programVersion);
  logMessage("%s", heading);
  std::string mark = table.listMark();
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

}  // namespace

void writeHaveAndDatabase(RunState& run, const RomTable& table, StagedFile* missList) {
  const std::string databaseName = table.databaseFileName();
  // A run killed while these were staged left their temporary files behind;
  // a run that writes nothing (owns nothing, NODB, no duplicates) must still
  // clear them.
  discardStagedFiles(run.folders, "7800Have");
  discardStagedFiles(run.folders, databaseName.c_str());
  discardStagedFiles(run.folders, "7800DupesG");
  discardStagedFiles(run.folders, "7800DupesL");
  int owned = countOwned(table);
  if (owned == 0 && table.listMark().empty()) {  // earlier runs' files stay as they are
    commitAll(run, table, {missList}, nullptr);
    // Owning nothing, the table took in no record of a journal: what this
    // run's own journal holds are images it failed to place, still where
    // the next walk finds them. Kept, it would be taken in by every run.
    removeJournal(run, table);
    return;
  }
  StagedFile have, database;
  if (!openStagedFile(run.folders, "7800Have", "w", &have)) {
    failWriting(run, "7800Have.txt");
    commitAll(run, table, {missList}, nullptr);
    return;
  }
  writeHaveHeading(table, owned, have.file);
  if (owned == 0) {
    // A DAT run that owns nothing still replaces the Have list beside its
    // Miss list, which may be another table's: its own, empty. Its
    // database has nothing new to record.
    commitAll(run, table, {missList, &have}, nullptr);
    return;
  }
  bool databaseOpen = !run.noDatabase && openDatabase(run, databaseName, &database);
  if (databaseOpen) writeDatabaseHeader(database.file, table);
  if (run.noDatabase) logMessage("NODB specified, %s was not updated\n", databaseName.c_str());

  DupesLists dupes(run);
  const int entries = table.entryCount();
  for (int i = 0; i < entries; ++i) {
    if (table.haveCount(i) == 0) continue;
    std::fprintf(have.file, "%s\n", table.displayName(i));
    if (databaseOpen) writeDatabaseRecord(database.file, table, i);
    writeDupes(table, i, &dupes);
  }
  // What this table cannot judge goes on as it was.
  const std::vector<unsigned char>& kept = table.keptRecords();
  if (databaseOpen && !kept.empty()) std::fwrite(kept.data(), 1, kept.size(), database.file);
  commitAll(run, table, {missList, &have, &database, &dupes.global, &dupes.session}, &database);
  if (dupes.total != 0) logMessage("%d duplicates in total were found (previous + this session)\n", dupes.total);
}
