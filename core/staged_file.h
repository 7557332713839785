// Output files that are rewritten whole (the lists, the collection
// database) are written to a temporary file beside the real one and renamed
// over it only when complete, so an interrupted run or a full disk leaves
// either the old file or the new one, never a cut-short one. A list that
// grows from run to run is staged too: its old lines are copied first.
#pragma once

#include <cstdio>
#include <vector>

#include "core/run_state.h"

struct StagedFile {
  FILE* file = nullptr;
  char finalPath[512] = "";
  char tempPath[520] = "";
};

/// Opens the temporary file for a base name, placed like openOutputFile
/// would place the real one (with the same fallback and notice, except for
/// ".db" names). False when nothing could be opened.
bool openStagedFile(const RunFolders& folders, const char* baseName, const char* mode, StagedFile* staged);

/// The same for a text file that is added to: the temporary file starts
/// with the real file's contents. False when nothing could be opened or the
/// old contents could not be copied (nothing is then left open).
bool openStagedAppend(const RunFolders& folders, const char* baseName, StagedFile* staged);

/// Removes the temporary files a run killed while staging may have left for
/// a base name: beside the real file and, for text files, in the fallback
/// folder. Staging reuses such a file anyway; this is for runs that stage
/// nothing, so that a leftover never stays for good.
void discardStagedFiles(const RunFolders& folders, const char* baseName);

/// Flushes, syncs and closes the temporary file and renames it over the
/// real one. On any failure logs "Cannot write %s, keeping the old file\n",
/// removes the temporary file and returns false.
bool commitStagedFile(StagedFile* staged);

/// The same for several files that a run writes at its end, with one sync
/// for them all: each file's data is durable before any of them replaces
/// its real file. A list whose real file does not exist yet replaces
/// nothing and goes in place unsynced; the database is synced always. One answer per file, as commitStagedFile's; a file not
/// open (or a null one) is false and says nothing.
std::vector<bool> commitStagedFiles(const std::vector<StagedFile*>& files);
