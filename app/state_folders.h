// Where the program keeps its state: the collection database and
// NuvoInfo.cfg.
//
// Windows keeps both beside the executable. On POSIX the folder of an
// installed program (/usr/local/bin) is not the user's to write, so the
// state lives, by the first rule that applies:
//   1. in $NUVO7800_HOME when it is set;
//   2. beside the executable when that folder already holds NuvoInfo.cfg or
//      the database (a portable copy, as on Windows);
//   3. in the user's own folders: ${XDG_CONFIG_HOME:-$HOME/.config}/nuvo7800/
//      for NuvoInfo.cfg, ${XDG_DATA_HOME:-$HOME/.local/share}/nuvo7800/ for
//      the database.
// The database's folder is made, with its parents, when the database is
// first written (prepareDatabaseFolder, romdb/collection_database.h).
#pragma once

#include "core/run_state.h"
#include "platform/platform.h"

/// Fills the program, info and database folders of run.folders by the rules
/// above. A folder that cannot be had is reported in one line: without a
/// database folder the run goes on as with NODB (run.noDatabase is set),
/// without an info folder with the default settings.
void findStateFolders(RunState& run);

/// One run at a time changes what a state folder keeps (the database, its
/// journals, what a tidy run records of its placements): two runs sharing
/// it, even in other folders, would take each other's journals for an
/// interrupted run's. Held until the lock goes; its file holds the holder's
/// process number and start folder, and is removed at the end.
class StateFolderLock {
 public:
  StateFolderLock() = default;
  ~StateFolderLock() { unlockRunFile(&lock_); }
  StateFolderLock(const StateFolderLock&) = delete;
  StateFolderLock& operator=(const StateFolderLock&) = delete;

  /// False, after saying which run holds it, when another run holds the
  /// state folder. A run without a state folder has nothing to hold; one
  /// whose folder cannot be locked goes on after saying so.
  bool take(const RunState& run);

 private:
  RunLock lock_;
};
