#include "scan/identify.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "core/file_names.h"
#include "core/image_buffer.h"
#include "core/log.h"
#include "core/run_options.h"
#include "romdb/dat_table.h"
#include "romdb/known_roms.h"
#include "scan/multipart.h"

bool imageFromArchive = false;
char archiveExtension[8] = "";

namespace {

FILE* scanLog = nullptr;
ImageStep imageStep = nullptr;

constexpr std::size_t acceptedSizes[] = {8320, 16512, 32896, 45440, 49280, 65664, 131200, 147584};

bool isAcceptedSize(std::size_t size) {
  for (std::size_t accepted : acceptedSizes) {
    if (size == accepted) return true;
  }
  return false;
}

bool hasA78Header(const unsigned char* image) { return std::memcmp(image + 1, "ATARI7800", 9) == 0; }

void writeScanLogLine(unsigned long crc, const char* name) {
  if (scanLog == nullptr) scanLog = openOutputFile(scanLogName(), "a");
  if (scanLog == nullptr) return;  // the next image tries again
  int nameLength = static_cast<int>(cutAtLastDot(name));
  std::fprintf(scanLog, "\"%08lx %.*s\",\n", crc, nameLength, name);
}

// What identification found: whether the file is an image at all, the CRC
// that stands for it and the entry it matched (-1: an unknown image).
struct Match {
  bool accepted = false;
  unsigned long crc = 0;
  int entry = -1;
};

void handOn(const Match& match, const char* name) {
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "%08lx", match.crc);
  if (imageStep == nullptr) return;
  imageStep(IdentifiedImage{crcText, name, imageFromArchive, archiveExtension, match.entry});
}

// Scan runs log every image; scannew without deep only the unknown ones.
void logScanned(const Match& match, const char* name) {
  if (!runOptions.scan) return;
  if (runOptions.scanNewOnly && !runOptions.deep && match.entry >= 0) return;
  writeScanLogLine(match.crc, name);
}

unsigned long crcOf(const unsigned char* data, std::size_t size) {
  return crc32(0L, data, static_cast<uInt>(size));
}

Match matchBuiltIn(const unsigned char* image, std::size_t size) {
  Match match;
  if (!hasA78Header(image) || !isAcceptedSize(size)) return match;
  match.accepted = true;
  match.crc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
  match.entry = findKnownRom(static_cast<std::uint32_t>(match.crc));
  return match;
}

// Headered DATs list the whole file, headerless ones the data behind the
// header; the data is tried first. A headered image that matches neither is
// an unknown image under its data CRC; a file without the header is no image
// unless its whole content matches.
Match matchDat(const unsigned char* image, std::size_t size) {
  Match match;
  bool headered = size > a78HeaderSize && hasA78Header(image);
  if (headered) {
    match.crc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
    match.entry = findDatEntry(static_cast<std::uint32_t>(match.crc), size - a78HeaderSize);
    match.accepted = true;
    if (match.entry >= 0) return match;
  }
  // The header's CRC joined to the data's: the data is not read twice.
  unsigned long whole = headered ? crc32_combine(crcOf(image, a78HeaderSize), match.crc,
                                                 static_cast<z_off_t>(size - a78HeaderSize))
                                 : crcOf(image, size);
  int entry = findDatEntry(static_cast<std::uint32_t>(whole), size);
  if (entry >= 0) return Match{true, whole, entry};
  return match;
}

// A DAT lists sizes of its own: anything from one byte to the bound may be
// an entry.
std::size_t smallestCandidateSize() { return datTableActive() ? 1 : smallestImageSize; }

}  // namespace

void setImageStep(ImageStep step) { imageStep = step; }

void identifyImage(std::size_t size, const char* name) {
  if (size < smallestCandidateSize() || size > candidateSizeLimit()) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  }
  if (!imageFromArchive && (runOptions.list || runOptions.scan) && hasExtension(".1.078", name)) {
    size = joinMultipart(name, size);
  }
  const unsigned char* image = imageBuffer.data;
  Match match = datTableActive() ? matchDat(image, size) : matchBuiltIn(image, size);
  if (!match.accepted) {
    logMessage("NOT in %s Format --> %s\n", systemName, name);
    return;
  }
  handOn(match, name);
  logScanned(match, name);
}

void closeScanLog() {
  if (scanLog != nullptr) std::fclose(scanLog);
  scanLog = nullptr;
}
