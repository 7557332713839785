// Identification: the one place where a candidate in the ImageBuffer is
// accepted or rejected as an A78 image, its CRC-32 computed, the file handed
// to renaming and the scan log written.
#pragma once

#include <cstddef>

/// True while the image under identification came out of a ZIP, RAR or gzip
/// file (set and cleared by the sources).
extern bool imageFromArchive;

/// The extension the found file keeps on renaming (".zip", ".rar", ".gz" or
/// a plain file's own, lower-cased, at most 6 characters).
extern char archiveExtension[8];

/// Size range let through to the header test, and the largest image.
constexpr std::size_t smallestImageSize = 8320;
constexpr std::size_t largestCandidateSize = 148608;
constexpr std::size_t largestImageSize = 147584;
constexpr std::size_t a78HeaderSize = 128;

/// Checks and identifies the first `size` bytes of the ImageBuffer, found in
/// the file `name` (an archive's own name for its members).
void identifyImage(std::size_t size, const char* name);

/// Closes the scan log if a line opened it (driver shut-down).
void closeScanLog();
