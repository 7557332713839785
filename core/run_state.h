// The state of one run that every layer shares: the frozen options, the
// folders the run works with, the flags that link an in-place rename, the
// driver's second walk and the walk's "{Nuvo}" filter, and whether the run
// failed at its job. The driver owns one RunState per run and hands it down
// by reference; nothing of it lives beyond the run.
#pragma once

#include <cstddef>

#include "core/run_options.h"

constexpr std::size_t startDirSize = 500;    // as the system reports it
constexpr std::size_t programDirSize = 512;  // executable's folder + separator

struct RunFolders {
  /// Current folder at start; every text output file is written here.
  char start[startDirSize] = "";
  /// Folder of the executable, ending with a separator; empty when the
  /// executable's path cannot be had.
  char program[programDirSize] = "";
  /// Folder of NuvoInfo.cfg, ending with a separator; empty when there is
  /// none (the run then uses the default settings).
  char info[programDirSize] = "";
  /// Folder of the collection database, ending with a separator; empty when
  /// there is none (the run then goes on as with NODB).
  char database[programDirSize] = "";
};

struct RunState {
  explicit RunState(const RunOptions& runOptions) : options(runOptions), noDatabase(runOptions.noDatabase) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  const RunOptions& options;
  RunFolders folders;
  /// NODB was given, or no folder can be had for the database.
  bool noDatabase;
  /// Set by renaming when an in-place rename parked a file under "{Nuvo}".
  bool secondPassWanted = false;
  /// True during the driver's second walk.
  bool markerOnlyPass = false;
  /// Set where the run cannot do its job at all (the rename folder, the
  /// image buffer, the current folder, writing the Have list or the
  /// database); the program then exits with status 1. Files skipped with a
  /// message do not count.
  bool failed = false;
  /// Set where the run must end at once (the rename folder cannot be made):
  /// the walk stops, and nothing is recorded.
  bool stopped = false;
};

/// The executable's folder from its full path: cut after its last separator
/// (isPathSeparator; a path without one after its first character is kept
/// whole and gets pathSeparator appended), into `folder`.
void setProgramDirFromPath(const char* executablePath, char (&folder)[programDirSize]);
