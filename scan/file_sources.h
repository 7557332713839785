// Sources for files that are not ZIP or RAR archives: plain image files and
// gzip files holding one image. Each loads the candidate into the scanner's
// image buffer through the handle the walk opened, and hands it to
// identifyImage with what it knows of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "scan/scanner.h"

/// Files up to this size are read whole in one read, and parsed where they
/// lie; larger ones are read a piece at a time.
constexpr std::uint64_t wholeReadLimit = std::uint64_t(16) << 20;

/// 7z archives larger than this are read a piece at a time: libarchive
/// decodes them from a stream anyway, and reading a solid archive of many
/// images whole only took fresh memory that the system must clear before
/// filling it (a fifth of the time of listing one of 5 MB).
constexpr std::uint64_t sevenZipWholeReadLimit = std::uint64_t(1) << 20;

/// A plain file whose name ends in the image extension.
void loadPlainFile(Scanner& scanner, const FoundFile& file);

/// A gzip file; its size is taken from the trailer before anything is
/// decompressed.
void loadGzipFile(Scanner& scanner, const FoundFile& file);

/// The bytes of a file for a source that parses it: read whole into the
/// scanner's file buffer when it is no larger than `limit`, else the opened
/// file itself. False when no memory can be had.
bool readFoundFile(Scanner& scanner, const FoundFile& file, ByteSource* bytes,
                   std::uint64_t limit = wholeReadLimit);
