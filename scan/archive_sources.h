// Sources for ZIP and RAR archives. An archive is handled as a whole: its
// image members are identified under the archive's own name, and renaming
// gives the archive the known name of the one image it holds.
#pragma once

#include "scan/archive_file.h"
#include "scan/scanner.h"

/// Lists a ZIP archive the walk opened, identifies its images (list and
/// scan runs) or hands its one image to renaming (rename and move runs).
void loadZipArchive(Scanner& scanner, const FoundFile& file);

/// The same for a RAR archive whose members the program's own RAR reader
/// reads (see rar_source.h), from the file the walk opened and read.
void loadOwnRarArchive(Scanner& scanner, const char* name, ArchiveFile& file);

/// What a ZIP or RAR source says of an archive the walk could not open.
void reportUnopenedZip(Scanner& scanner, const char* name);
void reportUnopenedRar(Scanner& scanner, const char* name);
