#include "scan/identify.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>
#include <cstring>

#include "core/build_constants.h"
#include "core/crc32.h"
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
// that stands for it, the entry it is named after (-1: an unknown image)
// and every entry it is.
struct Match {
  bool accepted = false;
  unsigned long crc = 0;
  int entry = -1;
  std::vector<int> entries;
};

void handOn(Scanner& scanner, const Match& match, const ImageSource& source, std::size_t size) {
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "%08lx", match.crc);
  if (scanner.step == nullptr) return;
  scanner.step->take(IdentifiedImage{source, crcText, match.entry, match.entries, scanner.buffer.data(), size});
}

// Scan runs log every image; scannew without deep only the unknown ones.
void logScanned(Scanner& scanner, const Match& match, const char* name) {
  const RunOptions& options = scanner.options();
  if (!options.scan) return;
  if (options.scanNewOnly && !options.deep && match.entry >= 0) return;
  writeScanLogLine(scanner, match.crc, name);
}

unsigned long crcOf(const unsigned char* data, std::size_t size) { return crc32Of(data, size); }

// The header's CRC joined to the data's: the data is not read twice.
unsigned long wholeCrc(const unsigned char* image, unsigned long dataCrc, std::size_t size) {
  return crc32Joined(crc32Of(image, a78HeaderSize), static_cast<std::uint32_t>(dataCrc), size - a78HeaderSize);
}

Match matchHeaderedOnly(const RomTable& table, const unsigned char* image, std::size_t size) {
  Match match;
  if (!hasA78Header(image) || !isAcceptedSize(size)) return match;
  match.accepted = true;
  match.crc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
  table.findData(static_cast<std::uint32_t>(match.crc), size - a78HeaderSize, &match.entries);
  if (!match.entries.empty()) match.entry = match.entries.front();
  return match;
}

// Headered DATs list the whole file, headerless ones the data behind the
// header, and mixed DATs both: a headered image is every entry of its data
// and of its whole file, and is named after an entry of its own form, the
// whole file, where there is one. A headered image that matches neither is
// an unknown image under its data CRC; a file without the header is no image
// unless its whole content matches.
Match matchDataOrWhole(const RomTable& table, const unsigned char* image, std::size_t size) {
  Match match;
  bool headered = size > a78HeaderSize && hasA78Header(image);
  std::vector<int> byData;
  unsigned long dataCrc = 0;
  if (headered) {
    dataCrc = crcOf(image + a78HeaderSize, size - a78HeaderSize);
    table.findData(static_cast<std::uint32_t>(dataCrc), size - a78HeaderSize, &byData);
  }
  unsigned long whole = headered ? wholeCrc(image, dataCrc, size) : crcOf(image, size);
  std::vector<int> byWhole;
  if (headered) {
    table.findWholeFile(static_cast<std::uint32_t>(whole), size, &byWhole);
  } else {
    table.findData(static_cast<std::uint32_t>(whole), size, &byWhole);
  }
  match.accepted = headered || !byWhole.empty();
  match.crc = byWhole.empty() ? dataCrc : whole;
  const std::vector<int>& named = byWhole.empty() ? byData : byWhole;
  if (!named.empty()) match.entry = named.front();
  std::merge(byData.begin(), byData.end(), byWhole.begin(), byWhole.end(), std::back_inserter(match.entries));
  match.entries.erase(std::unique(match.entries.begin(), match.entries.end()), match.entries.end());
  return match;
}

// The report's facts of an image: its data's CRC (behind the header, or
// the whole image without one), the whole file's, and the entry.
void noteMatch(Scanner& scanner, const Match& match, const unsigned char* image, std::size_t size) {
  FileRow& row = scanner.record.row();
  row.status = match.entry >= 0 ? FileStatus::Known : FileStatus::Unknown;
  if (!scanner.record.keepsRows()) return;
  if (match.entry >= 0) row.entry = scanner.table.displayName(match.entry);
  row.hasSize = true;
  row.size = size;
  bool headered = size > a78HeaderSize && hasA78Header(image);
  unsigned long data = headered ? crcOf(image + a78HeaderSize, size - a78HeaderSize) : crcOf(image, size);
  unsigned long whole = headered ? wholeCrc(image, data, size) : data;
  row.hasDataCrc = row.hasWholeCrc = true;
  row.dataCrc = static_cast<std::uint32_t>(data);
  row.wholeCrc = static_cast<std::uint32_t>(whole);
}

}  // namespace

void identifyImage(Scanner& scanner, std::size_t size, const ImageSource& source) {
  const MatchRules& rules = scanner.table.rules();
  const char* name = source.fileName;
  FileRecord& record = scanner.record;
  if (size < rules.smallestCandidate || size > rules.largestCandidate) {
    logMessage("Unrecognized image size in %s\n", name);
    record.status(FileStatus::WrongSize);
    return;
  }
  const RunOptions& options = scanner.options();
  // A DAT lets far smaller files through than an image can be: parts are
  // joined only from the smallest image size on, as against the built-in
  // table, so that two small files are never taken for the halves of one.
  if (!source.fromContainer() && (options.list || options.scan || options.auditReport6) && size >= smallestImageSize &&
      hasExtension(".1.078", name)) {
    size = joinMultipart(scanner.buffer, name, size);
  }
  const unsigned char* image = scanner.buffer.data();
  Match match = rules.needsHeaderAndAcceptedSize ? matchHeaderedOnly(scanner.table, image, size)
                                                 : matchDataOrWhole(scanner.table, image, size);
  if (!match.accepted) {
    logMessage("NOT in %s Format --> %s\n", systemName, name);
    record.status(FileStatus::NotAnImage);
    return;
  }
  noteMatch(scanner, match, image, size);
  handOn(scanner, match, source, size);
  logScanned(scanner, match, name);
}
