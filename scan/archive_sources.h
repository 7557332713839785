// Sources for ZIP and RAR archives. An archive is handled as a whole: its
// image members are identified under the archive's own name, and renaming
// gives the archive the known name of the one image it holds.
#pragma once

#include "scan/scanner.h"

/// Lists a ZIP archive the walk opened, identifies its images (list and
/// scan runs) or hands its one image to renaming (rename and move runs).
void loadZipArchive(Scanner& scanner, const FoundFile& file);

/// The same for a RAR archive.
void loadRarArchive(Scanner& scanner, const FoundFile& file);

/// What a ZIP or RAR source says of an archive the walk could not open.
void reportUnopenedZip(Scanner& scanner, const char* name);
void reportUnopenedRar(Scanner& scanner, const char* name);
