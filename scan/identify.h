// Identification: the one place where a candidate in the ImageBuffer is
// accepted or rejected as an A78 image, its CRC-32 computed, the image handed
// to the run's step (rename, list or collect, chosen by the driver) and the
// scan log written.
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

/// The largest file handed to identification: largestCandidateSize, or in a
/// DAT run datLargestFile (romdb/dat_table.h). Every source reads no more.
std::size_t candidateSizeLimit();

/// The largest gzip content read: largestImageSize, or in a DAT run
/// datLargestFile.
std::size_t imageSizeLimit();

/// What identification hands to the run's step for each accepted image.
struct IdentifiedImage {
  const char* crcText;             ///< the CRC-32, eight lower-case hex digits
  const char* fileName;            ///< the file found (an archive's own name for its members)
  bool fromContainer;              ///< the image came out of a ZIP, RAR or gzip file
  const char* containerExtension;  ///< the extension the found file keeps (archiveExtension)
  int entry;                       ///< the entry of the table in use, or -1 for an unknown image
};

/// The step that each accepted image goes to. The image and its texts are
/// valid for the length of the call.
using ImageStep = void (*)(const IdentifiedImage& image);

/// Sets the step for the images identified from now on; nullptr (the start)
/// for none, as in scan runs.
void setImageStep(ImageStep step);

/// Checks and identifies the first `size` bytes of the ImageBuffer, found in
/// the file `name` (an archive's own name for its members), hands it to the
/// step and writes its scan log line in scan runs. Against the built-in
/// table an image needs the A78 header and one of the eight sizes, and its
/// data's CRC-32 is looked up; in a DAT run the CRC-32 and size of the data
/// behind a header, then of the whole file, are looked up, so a file without
/// the header is known when its whole content is an entry.
void identifyImage(std::size_t size, const char* name);

/// Closes the scan log if a line opened it (driver shut-down).
void closeScanLog();
