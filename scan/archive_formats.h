// The file formats the walk hands to a source of their own, in one table:
// a format is recognised by its name's extension, keeps that extension when
// renaming gives the file an image's name, has its word in the report, and
// is read either by a loader of its own or, for an archive format behind
// the archive-reader interface, by the one loader (archive_loader.h) with
// the format's reader and voice. Adding such a format is its adapter, its
// voice and one row here.
#pragma once

#include <cstdint>

#include "scan/archive_loader.h"
#include "scan/scanner.h"

struct FileFormat {
  const char* extension;  ///< of the found file's name; kept on renaming
  Container container;
  const char* word;       ///< the report's word for the container
  /// What the source says of a file of the format the walk could not open.
  void (*reportUnopened)(Scanner& scanner, const char* name);
  /// A loader of its own (which opens whatever reader it needs); null for
  /// a format read through `open` and `voice`.
  void (*load)(Scanner& scanner, const FoundFile& file);
  ReaderOpener open;
  const ArchiveVoice* voice;
  /// Files up to this size are read whole before the reader opens them.
  std::uint64_t wholeReadUpTo;
};

/// Reads a file the walk opened by its format's row.
void loadFileOfFormat(Scanner& scanner, const FoundFile& file, const FileFormat& format);

/// The row whose extension the name ends in; null for any other name.
const FileFormat* fileFormatOf(const char* name);

/// The extension a found file of the container keeps on renaming (empty
/// for plain files, which keep their own).
const char* keptExtensionOf(Container container);
