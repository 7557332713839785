// Sources for ZIP and RAR archives. An archive is handled as a whole: its
// image members are identified under the archive's own name, and renaming
// gives the archive the known name of the one image it holds.
#pragma once

#include "scan/scanner.h"

/// Lists a ZIP archive, identifies its images (list and scan runs) or hands
/// its one image to renaming (rename and move runs).
void loadZipArchive(Scanner& scanner, const char* name);

/// The same for a RAR archive.
void loadRarArchive(Scanner& scanner, const char* name);
