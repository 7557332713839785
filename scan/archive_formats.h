// The file formats the walk hands to a source of their own, in one table:
// a format is recognised by its name's extension, keeps that extension when
// renaming gives the file an image's name, has its word in the report, and
// is read by its loader. Adding a format is one row here and its loader
// (for an archive read through the archive-reader interface, a reader and
// a voice for loadThroughReader).
#pragma once

#include "scan/scanner.h"

struct FileFormat {
  const char* extension;  ///< of the found file's name; kept on renaming
  Container container;
  const char* word;       ///< the report's word for the container
  void (*load)(Scanner& scanner, const FoundFile& file);
  /// What the source says of a file of the format the walk could not open.
  void (*reportUnopened)(Scanner& scanner, const char* name);
};

/// The row whose extension the name ends in; null for any other name.
const FileFormat* fileFormatOf(const char* name);

/// The extension a found file of the container keeps on renaming (empty
/// for plain files, which keep their own).
const char* keptExtensionOf(Container container);
