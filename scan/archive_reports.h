// The messages and error logs of the archive sources: the readers only
// read, and report what went wrong as data; the sources turn that into the
// console messages and the lines of the ZIP and RAR error logs.
#pragma once

#include "archive/archive_reader.h"
#include "archive/zip_reader.h"
#include "core/run_state.h"
#include "scan/archive_file.h"

/// The advice of the console message for each kind of ZIP problem.
constexpr const char* zipHintFilesystem = "Your filesystem seems to be corrupt, please check it";
constexpr const char* zipHintCorrupt = "The zipfile seems to be corrupt, please check it";
constexpr const char* zipHintFormat =
    "The format of this zipfile is not supported, please recompress it";

/// The console text of a hint.
const char* zipHintText(ZipHint hint);

/// The problem of an archive file that could not be opened or whose length
/// could not be taken, in the ZIP reader's words; none (no message) for a
/// file that was opened.
ZipProblem zipOpeningProblem(ArchiveOpening opening);

/// Reports a problem of the ZIP reader, unless it has no message: "Error in
/// zipfile NAME" and the hint on the console (nothing when quiet, not even
/// in the message log), and "Error in zipfile NAME: MESSAGE" in the ZIP
/// error log "Nuvo_ZIP.txt" always.
void reportZipProblem(const RunState& run, const char* archiveName, const ZipProblem& problem);

/// The console's advice for a damaged 7z archive.
const char* sevenZipHintText(ArchiveStatus status);

/// One line "Error in 7z file NAME: MESSAGE" in the 7z error log
/// "Nuvo_7Z.txt"; for a method that cannot be read (whose name is the
/// problem's text), "Unsupported compression method (METHOD)".
void log7zError(const RunFolders& folders, const char* archiveName, const ArchiveProblem& problem);

/// One line "MESSAGE ARCHIVE" in the RAR error log "Nuvo_RAR.txt", echoed
/// as a message when the log could be opened.
void logRarError(const RunFolders& folders, const char* message, const char* archiveName);

/// In rename and move runs: the messages for an emulator distribution or an
/// archive with several images.
void reportDistroOrMultiple(const RunOptions& options, int imageCount, const char* archiveName, bool programFound);

/// "NO Atari 7800 ROMS found in ARCHIVE".
void reportNoImages(const char* archiveName);
