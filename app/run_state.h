// Program-wide run state: the two folders the program works with and the
// flags that link an in-place rename, the driver's second walk and the
// walk's "{Nuvo}" filter.
#pragma once

#include <atomic>
#include <cstddef>

constexpr std::size_t startDirSize = 500;    // as the system reports it
constexpr std::size_t programDirSize = 512;  // executable's folder + "\"

/// Current folder at start; every text output file is written here.
extern char startDir[startDirSize];
/// Folder of the executable, ending with a separator; the database and
/// NuvoInfo.cfg live here.
extern char programDir[programDirSize];

/// Set by renaming when an in-place rename parked a file under "{Nuvo}".
extern bool secondPassWanted;
/// True during the driver's second walk.
extern bool markerOnlyPass;
/// Raised while the information box may be on screen.
extern std::atomic<bool> infoBoxOpen;

/// programDir from the executable's full path: cut after its last separator
/// ("\" or "/"; a path without one after its first character is kept whole
/// and gets a backslash appended).
void setProgramDirFromPath(const char* executablePath);
