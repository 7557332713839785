// The end of a rename, move, in-place or list run: the Have list, the
// collection database and the Dupes lists, in one pass over the table.
#include <cstdio>

#include "core/log.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "romdb/collection_database.h"
#include "romdb/collection_lists.h"
#include "romdb/known_roms.h"

namespace {

struct DupesLists {
  FILE* global = nullptr;   // previous + this session, rewritten
  FILE* session = nullptr;  // this session, appended
  bool sessionStarted = false;
  int total = 0;
};

void writeDupes(int index, DupesLists* dupes) {
  if (haveCount[index] > 1) {
    ++dupes->total;
    if (dupes->total == 1) dupes->global = openOutputFile("7800DupesG", "w");
    if (dupes->global != nullptr) std::fprintf(dupes->global, "%s [%ld copies]\n", displayName(index), long(haveCount[index]));
  }
  if (runCount[index] > 1) {
    if (!dupes->sessionStarted) {
      dupes->sessionStarted = true;
      logMessage("Multiple copies of the following were found (this session):\n");
      dupes->session = openOutputFile("7800DupesL", "a");
    }
    char line[400];
    formatText(line, sizeof line, "%s [%ld copies]\n", displayName(index), long(runCount[index]));
    logMessage("%s", line);
    if (dupes->session != nullptr) std::fputs(line, dupes->session);
  }
}

// A file the run exists to write: without it the run has failed.
void failWriting(const char* path) {
  logMessage("Cannot write %s, keeping the old file\n", path);
  runFailed = true;
}

// The database's folder may be a per-user folder not made yet.
bool openDatabase(StagedFile* database) {
  if (prepareDatabaseFolder() && openStagedFile(databaseName(), "wb", database)) return true;
  failWriting(outputPathOf(databaseName()));
  return false;
}

int countOwned() {
  int owned = 0;
  const int entries = tableEntryCount();
  for (int i = 0; i < entries; ++i) owned += haveCount[i] != 0;
  return owned;
}

}  // namespace

void writeHaveAndDatabase() {
  // A run killed while these were staged left their temporary files behind;
  // a run that writes nothing (owns nothing, NODB) must still clear them.
  discardStagedFiles("7800Have");
  discardStagedFiles(databaseName());
  int owned = countOwned();
  if (owned == 0) return;  // earlier runs' files stay as they are
  StagedFile have, database;
  if (!openStagedFile("7800Have", "w", &have)) {
    failWriting("7800Have.txt");
    return;
  }
  bool databaseOpen = !runOptions.noDatabase && openDatabase(&database);
  if (databaseOpen) writeDatabaseHeader(database.file);

  char heading[200];
  formatText(heading, sizeof heading, "You have %d of %d known %s %s (%s)\n\n", owned, tableEntryCount(), systemName,
             romWord, programVersion);
  logMessage("%s", heading);
  std::fprintf(have.file, " %s", heading);
  if (runOptions.noDatabase) logMessage("NODB specified, %s was not updated\n", databaseName());

  DupesLists dupes;
  const int entries = tableEntryCount();
  for (int i = 0; i < entries; ++i) {
    if (haveCount[i] == 0) continue;
    std::fprintf(have.file, "%s\n", displayName(i));
    if (databaseOpen) writeDatabaseRecord(database.file, i);
    writeDupes(i, &dupes);
  }
  if (!commitStagedFile(&have)) runFailed = true;
  if (databaseOpen && !commitStagedFile(&database)) runFailed = true;
  if (dupes.global != nullptr) std::fclose(dupes.global);
  if (dupes.session != nullptr) std::fclose(dupes.session);
  if (dupes.total != 0) logMessage("%d duplicates in total were found (previous + this session)\n", dupes.total);
}
