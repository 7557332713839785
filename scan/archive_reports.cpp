/*
 * Turns the archive readers' problems into console messages and into lines of per-format error
 * logs. Each log writer opens its log through openOutputFile in append mode, writes one line and
 * closes it again, so lines build up across archives of a run. When the log cannot be opened, the
 * line is dropped without notice. The hint and problem functions are plain switches with a
 * fallback after them.
 */
#include "scan/archive_reports.h"

#include <cstdio>

#include "core/build_constants.h"
#include "core/log.h"

const char* zipHintText(ZipHint hint) {
  switch (hint) {
    case ZipHint::Filesystem: return zipHintFilesystem;
    case ZipHint::Format: return zipHintFormat;
    // Corrupt breaks out to the return below, which also catches any value outside the
    // enumerators.
    case ZipHint::Corrupt: break;
  }
  return zipHintCorrupt;
}

ZipProblem zipOpeningProblem(ArchiveOpening opening) {
  switch (opening) {
    case ArchiveOpening::Opened: return ZipProblem();
    // CannotOpen shares the closing return, so an unlisted value is reported as a failed open too.
    case ArchiveOpening::CannotOpen: break;
    case ArchiveOpening::CannotSeekToEnd: return zipCannotSeekToEnd;
    case ArchiveOpening::CannotTakeSize: return zipCannotTakeSize;
  }
  return zipCannotOpen;
}

void reportZipProblem(const RunState& run, const char* archiveName, const ZipProblem& problem) {
  if (problem.message == nullptr) return;
  // Quiet silences only the console; the log line below is written all the same.
  if (!run.options.quiet) logMessage("Error in zipfile %s\n%s\n", archiveName, zipHintText(problem.hint));
  FILE* log = openOutputFile(run.folders, "Nuvo_ZIP", "a");
  if (log == nullptr) return;
  std::fprintf(log, "Error in zipfile %s: %s\n", archiveName, problem.message);
  closeOutputFile(log, run.folders, "Nuvo_ZIP");
}

const char* sevenZipHintText(ArchiveStatus status) {
  if (status == ArchiveStatus::Unreadable) return "Your filesystem seems to be corrupt, please check it";
  if (status == ArchiveStatus::NoMemory) return "The 7z file asks for more memory than an image needs";
  return "The 7z file seems to be corrupt, please check it";
}

void log7zError(const RunFolders& folders, const char* archiveName, const ArchiveProblem& problem) {
  FILE* log = openOutputFile(folders, "Nuvo_7Z", "a");
  if (log == nullptr) return;
  // An empty problem text is logged as "Cannot be read".
  const char* message = !problem.text.empty() ? problem.text.c_str() : "Cannot be read";
  if (problem.status == ArchiveStatus::Unsupported) {
    std::fprintf(log, "Error in 7z file %s: Unsupported compression method (%s)\n", archiveName, message);
  } else {
    std::fprintf(log, "Error in 7z file %s: %s\n", archiveName, message);
  }
  closeOutputFile(log, folders, "Nuvo_7Z");
}

void logRarError(const RunFolders& folders, const char* message, const char* archiveName) {
  FILE* log = openOutputFile(folders, "Nuvo_RAR", "a");
  if (log == nullptr) return;
  std::fprintf(log, "%s %s\n", message, archiveName);
  logMessage("%s %s\n", message, archiveName);
  closeOutputFile(log, folders, "Nuvo_RAR");
}

void reportDistroOrMultiple(const RunOptions& options, int imageCount, const char* archiveName,
                            bool programFound) {
  if (options.list || options.scan || options.auditReport6) return;  // for rename and move runs only
  // With a program and, say, three images, both the distro line and the "Multiple ROMS" line are
  // printed, since nothing returns after the first.
  if (programFound) {
    if (imageCount == 0) return;
    logMessage("Please don't rename emulator distros ... skipping %s\n", archiveName);
  }
  if (imageCount > 0) logMessage("Multiple ROMS found in %s ... skipping\n", archiveName);
}

void reportNoImages(const char* archiveName) {
  // systemName and romWord come from the build constants.
  logMessage("NO %s %s found in %s\n", systemName, romWord, archiveName);
}
