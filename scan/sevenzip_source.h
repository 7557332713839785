// The source for 7z archives, beside the ZIP and RAR sources and following
// their rules: members counted by the image extension, an archive with a
// program member or with more than one image left alone in rename runs,
// every image identified in list and scan runs, the one image of an
// archive handed to renaming under the archive's name. Its problems are
// said on the console and written to the 7z error log "Nuvo_7Z.txt".
#pragma once

#include "scan/scanner.h"

/// Lists a 7z archive the walk opened and identifies or hands on its images.
void loadSevenZipArchive(Scanner& scanner, const FoundFile& file);

/// What the 7z source says of an archive the walk could not open.
void reportUnopenedSevenZip(Scanner& scanner, const char* name);
