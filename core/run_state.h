// Program-wide run state: the folders the program works with, the flags
// that link an in-place rename, the driver's second walk and the walk's
// "{Nuvo}" filter, and whether the run failed at its job.
#pragma once

#include <atomic>
#include <cstddef>

constexpr std::size_t startDirSize = 500;    // as the system reports it
constexpr std::size_t programDirSize = 512;  // executable's folder + separator

/// Current folder at start; every text output file is written here.
extern char startDir[startDirSize];
/// Folder of the executable, ending with a separator; empty when the
/// executable's path cannot be had.
extern char programDir[programDirSize];
/// Folder of NuvoInfo.cfg, ending with a separator; empty when there is
/// none (the run then uses the default settings).
extern char infoFileDir[programDirSize];
/// Folder of the collection database, ending with a separator; empty when
/// there is none (the run then goes on as with NODB).
extern char databaseDir[programDirSize];

/// Set by renaming when an in-place rename parked a file under "{Nuvo}".
extern bool secondPassWanted;
/// True during the driver's second walk.
extern bool markerOnlyPass;
/// Set where the run cannot do its job at all (the rename folder, the image
/// buffer, the current folder, writing the Have list or the database); the
/// program then exits with status 1. Files skipped with a message do not
/// count.
extern bool runFailed;
/// Raised while the information box may be on screen.
extern std::atomic<bool> infoBoxOpen;

/// programDir from the executable's full path: cut after its last separator
/// (isPathSeparator; a path without one after its first character is kept
/// whole and gets pathSeparator appended).
void setProgramDirFromPath(const char* executablePath);
