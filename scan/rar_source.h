// The source for RAR files: archives whose members all use the RAR 1.5/2.0
// method are read by the program's own reader, as they always were; RAR5
// archives and those with RAR 2.9 members (RAR 3.x and 4.x write them) go
// through the archive-reader interface, a set of volumes opened together.
// A later volume of a set is read with its first, never on its own.
#pragma once

#include "scan/scanner.h"

/// Lists a RAR file the walk opened and identifies or hands on its images.
void loadRarFile(Scanner& scanner, const FoundFile& file);
