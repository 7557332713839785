// Sources for files that are not ZIP or RAR archives: plain image files and
// gzip files holding one image. Each loads the candidate into the scanner's
// image buffer and hands it to identifyImage with what it knows of it.
#pragma once

#include <cstdint>

#include "scan/scanner.h"

/// A plain file whose name ends in the configured image extension; others
/// are ignored.
void loadPlainFile(Scanner& scanner, const char* name, std::uint32_t size);

/// A gzip file; its size is taken from the trailer before anything is
/// decompressed.
void loadGzipFile(Scanner& scanner, const char* name);
