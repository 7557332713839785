#include "scan/identify.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "core/file_names.h"
#include "core/image_buffer.h"
#include "core/log.h"
#include "core/run_options.h"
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

void handOn(unsigned long crc, const char* name) {
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "%08lx", crc);
  if (imageStep != nullptr) imageStep(IdentifiedImage{crcText, name, imageFromArchive, archiveExtension});
}

// Scan runs log every image; scannew without deep only the unknown ones.
void logScanned(unsigned long crc, const char* name) {
  if (!runOptions.scan) return;
  bool known = findKnownRom(static_cast<std::uint32_t>(crc)) >= 0;
  if (runOptions.scanNewOnly && !runOptions.deep && known) return;
  writeScanLogLine(crc, name);
}

}  // namespace

void setImageStep(ImageStep step) { imageStep = step; }

void identifyImage(std::size_t size, const char* name) {
  if (size < smallestImageSize || size > largestCandidateSize) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  }
  if (!imageFromArchive && (runOptions.list || runOptions.scan) && hasExtension(".1.078", name)) {
    size = joinMultipart(name, size);
  }
  const unsigned char* image = imageBuffer.data;
  if (!hasA78Header(image) || !isAcceptedSize(size)) {
    logMessage("NOT in %s Format --> %s\n", systemName, name);
    return;
  }
  unsigned long crc = crc32(0L, image + a78HeaderSize, static_cast<uInt>(size - a78HeaderSize));
  handOn(crc, name);
  logScanned(crc, name);
}

void closeScanLog() {
  if (scanLog != nullptr) std::fclose(scanLog);
  scanLog = nullptr;
}
