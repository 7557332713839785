// The one loader for archives read through the archive-reader interface:
// it lists the members, gives each its row, identifies the images (every
// image in list, scan and tidy runs; the first in rename runs, under the
// archive's own name), and tells a tidy run whether the listing proves what
// the archive holds. What it says of problems comes from the format's voice,
// so that each format keeps its own messages and error log.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "archive/archive_reader.h"
#include "scan/archive_file.h"
#include "scan/scanner.h"

/// A format's words: each call says what went wrong (console, message log,
/// the format's error log) and gives the row in hand its status.
struct ArchiveVoice {
  Container container;
  /// Nothing could be listed: the file is not of the format, or cannot be
  /// read at all (headers encrypted, say).
  void (*unreadable)(Scanner& scanner, const char* archiveName, const ArchiveProblem& problem);
  /// The listing is not the whole archive.
  void (*listingFlaw)(Scanner& scanner, const char* archiveName, const ArchiveProblem& problem);
  /// A wanted member could not be read.
  void (*memberProblem)(Scanner& scanner, const char* archiveName, const ArchiveMember& member,
                        const ArchiveProblem& problem);
};

/// One archive for the loader: the walk's file (its first volume), the
/// reader over it, and what else is open for it.
struct ReaderArchive {
  const char* name = "";
  ArchiveFile* file = nullptr;
  ArchiveReader* reader = nullptr;
  const ArchiveVoice* voice = nullptr;
  /// Closes every further file the reader reads (a set's other volumes):
  /// called before an image goes to a step that may move files.
  std::function<void()> closeOthers;
  /// Set for an archive of several volumes: a step that moves files would
  /// part the set, so it is never renamed nor removed, and this says why.
  const char* keptWhole = nullptr;
};

/// Reads one archive through its reader, as described above.
void loadThroughReader(Scanner& scanner, const ReaderArchive& archive);

/// The whole way for a format of single files: reads the file the walk
/// opened (whole up to `wholeReadUpTo`), opens the format's reader on it
/// and loads it.
using ReaderOpener = std::unique_ptr<ArchiveReader> (*)(const std::vector<ByteSource>& volumes);
void loadSingleFileArchive(Scanner& scanner, const FoundFile& found, ReaderOpener open, const ArchiveVoice& voice,
                           std::uint64_t wholeReadUpTo);
