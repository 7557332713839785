#include "scan/identify.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "scan/multipart.h"

namespace {

constexpr std::size_t acceptedSizes[] = {8320, 16512, 32896, 45440, 49280, 65664, 131200, 147584};

bool isAcceptedSize(std::size_t size) {
  for (std::size_t accepted : acceptedSizes) {
    if (size == accepted) return true;
  }
  return false;
}

bool hasA78Header(const unsigned char* image) { return std::memcmp(image + 1, "ATARI7800", 9) == 0; }

void writeScanLogLine(Scanner& scanner, unsigned long crc, const char* name) {
  if (scanner.scanLog == nullptr) scanner.scanLog = openOutputFile(scanner.run.folders, scanLogName, "a");
  if (scanner.scanLog == nullptr) return;  // the next image tries again
  int nameLength = static_cast<int>(cutAtLastDot(name));
  std::fprintf(scanner.scanLog, "\"%08lx %.*s\",\n", crc, nameLength, name);
}

// What identification found: whether the file is an image at all, the CRC
// that stands for it and the entry it matched (-1: an unknown image).
struct Match {
  bool accepted = false;
  unsigned long crc = 0;
  int entry = -1;
};

void handOn(Scanner& scanner, const Match& match, const ImageSource& source) {
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "%08lx", match.crc);
  if (scanner.step != nullptr) scanner.step->take(IdentifiedImage{source, crcText, match.entry});
}

// Scan runs log every image; scannew without deep only the unknown ones.
void logScanned(Scanner& scanner, const Match& match, const char* name) {
  const RunOptions& options = scanner.options();
  if (!options.scan) return;
  if (options.scanNewOnly && !options.deep && match.entry >= 0) return;
  writeScanLogLine(scanner, match.crc, name);
}

unsigned long crcOf(const unsigned char* data, std::size_t size) {
  return crc32(0L, data, static_cast<uInt>(size));
}

Match matchHeaderedOnly(const RomTable& table, const unsigned char* image, std::size_t size) {
  Match match;
  if (!hasA78Header(image) || !isAcceptedSize(size)) return match;
  match.accepted = true;
  match.crc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
  match.entry = table.findData(static_cast<std::uint32_t>(match.crc), size - a78HeaderSize);
  return match;
}

// Headered DATs list the whole file, headerless ones the data behind the
// header; the data is tried first. A headered image that matches neither is
// an unknown image under its data CRC; a file without the header is no image
// unless its whole content matches.
Match matchDataOrWhole(const RomTable& table, const unsigned char* image, std::size_t size) {
  Match match;
  bool headered = size > a78HeaderSize && hasA78Header(image);
  if (headered) {
    match.crc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
    match.entry = table.findData(static_cast<std::uint32_t>(match.crc), size - a78HeaderSize);
    match.accepted = true;
    if (match.entry >= 0) return match;
  }
  // The header's CRC joined to the data's: the data is not read twice.
  unsigned long whole = headered ? crc32_combine(crcOf(image, a78HeaderSize), match.crc,
                                                 static_cast<z_off_t>(size - a78HeaderSize))
                                 : crcOf(image, size);
  int entry = headered ? table.findWholeFile(static_cast<std::uint32_t>(whole), size)
                       : table.findData(static_cast<std::uint32_t>(whole), size);
  if (entry >= 0) return Match{true, whole, entry};
  return match;
}

}  // namespace

void identifyImage(Scanner& scanner, std::size_t size, const ImageSource& source) {
  const MatchRules& rules = scanner.table.rules();
  const char* name = source.fileName;
  if (size < rules.smallestCandidate || size > rules.largestCandidate) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  }
  const RunOptions& options = scanner.options();
  if (!source.fromContainer() && (options.list || options.scan) && hasExtension(".1.078", name)) {
    size = joinMultipart(scanner.buffer, name, size);
  }
  const unsigned char* image = scanner.buffer.data();
  Match match = rules.needsHeaderAndAcceptedSize ? matchHeaderedOnly(scanner.table, image, size)
                                                 : matchDataOrWhole(scanner.table, image, size);
  if (!match.accepted) {
    logMessage("NOT in %s Format --> %s\n", systemName, name);
    return;
  }
  handOn(scanner, match, source);
  logScanned(scanner, match, name);
}
