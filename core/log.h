// Messages and output files.
//
// Every message goes through logMessage: to standard output unless quiet,
// and to the message log "7800Msgs.txt" when logmsgs is on. Every text report
// and log, and the collection database, is opened through openOutputFile,
// which picks the folder and adds ".txt".
#pragma once

#include <cstddef>
#include <cstdio>

// The format checks of the build's own printf family: the Windows build
// uses mingw's GNU-compatible printf and names it gnu_printf (CMake sets it).
#ifndef NUVO_PRINTF_FORMAT
#define NUVO_PRINTF_FORMAT printf
#endif

/// printf-style message. Formatted into 512 bytes; longer text is cut.
/// Text from outside (file names, arguments) is only ever an argument of
/// "%s", never the format.
void logMessage(const char* format, ...) __attribute__((format(NUVO_PRINTF_FORMAT, 1, 2)));

/// Opens an output file by base name. Names containing ".db" go to
/// databaseDir unchanged; others go to startDir with ".txt" added (unless
/// the name already holds ".txt") and fall back to textFallbackFolder (the
/// root of drive C; the home folder on POSIX) with the notice "Using
/// default log: %s\n" naming the path. Returns nullptr when nothing opens.
FILE* openOutputFile(const char* baseName, const char* mode);

/// The path openOutputFile uses for a base name: in startDir (or, with
/// `fallback`, textFallbackFolder), or databaseDir for ".db" names. False
/// when the path does not fit `size`, or when databaseDir (for ".db"
/// names), startDir (for the others, fallback included) or the fallback
/// folder is empty.
bool composeOutputPath(const char* baseName, bool fallback, char* path, std::size_t size);

/// The path openOutputFile tries first for a base name, for messages: a
/// shared static text, the bare name when there is no such path.
const char* outputPathOf(const char* baseName);

/// Closes the message log if it was opened (driver shut-down).
void closeMessageLog();

/// Name helpers. Each returns a shared static text that the next call of the
/// same function overwrites.
const char* scanLogName();   // "7800Scan"
const char* dupesDirName();  // "7800Dupes"
const char* renDirName();    // "7800Ren"
