// The directory walk: every file of the current folder (and, in the modes
// that ask for it, of its sub-folders, depth first) is handed to the source
// reader for its kind.
#pragma once

#include <cstdint>
#include <string>

#include "scan/scanner.h"

/// Walks the current folder; `folder` is always ".". Entries are read in
/// full first and handed on in byte order of their names, so a file that
/// renaming gives a new name is never met twice and every log comes out
/// the same on every file system. Hidden folders are not entered, and links
/// (to folders or to files) are passed over. Temporary copies left by an
/// interrupted move (isUnfinishedCopyName) are removed, whatever the image
/// extension. Sub-folders are entered by name and left by "..", checked
/// against the folder's identity, so depth is limited by neither the path
/// length nor the stack; the current folder is restored after each, and a
/// walk that cannot find its way back stops.
void walkFolder(Scanner& scanner, const char* folder);

/// Logs "Scanning PLACE*EXTENSIONS" and its line end, PLACE being the
/// folder's path and its separator. An extension list longer than the
/// line's room is cut before an extension and ends in "…".
void logScanningLine(const std::string& place, const std::string& extensions);

/// True when "_noscan.Nuvo" or "_noscan.Nuvo7800" exists in the current
/// folder.
bool noScanMarkerFound();

/// The report's word for the kind of container a name is read as.
const char* containerWord(const char* name);

/// Hands one file of the current folder to its source by extension: ZIP,
/// RAR, gzip or plain (only when its name ends in the image extension).
void dispatchFile(Scanner& scanner, const char* name);
