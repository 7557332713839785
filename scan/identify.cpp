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
#include "core/rom_hashes.h"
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
  /// Entries whose CRC-32 and size matched but another hash did not, and
  /// which hashes those were.
  std::vector<int> rejected;
  unsigned differing = 0;
  /// The hashes computed of the bytes the named form covers (kinds 0: none).
  RomHashes hashes;
};

// Keeps the entries whose every hash agrees with the bytes they were
// matched by, moving the others to the match's rejected ones; the hashes
// are computed only when an entry gives one (`extra` adds kinds a report
// shows). The hashes computed, kinds 0 when none was.
RomHashes keepAgreeing(const RomTable& table, const unsigned char* bytes, std::size_t size, unsigned extra,
                       std::vector<int>* entries, Match* match) {
  unsigned kinds = 0;
  for (int entry : *entries) {
    if (const RomHashes* given = table.entryHashes(entry)) kinds |= given->kinds;
  }
  if (kinds == 0) return RomHashes();
  RomHashes computed = computeHashes(bytes, size, kinds | extra);
  std::vector<int> kept;
  for (int entry : *entries) {
    const RomHashes* given = table.entryHashes(entry);
    unsigned differing = given != nullptr ? differingHashes(*given, computed) : 0;
    if (differing == 0) {
      kept.push_back(entry);
    } else {
      match->rejected.push_back(entry);
      match->differing |= differing;
    }
  }
  entries->swap(kept);
  return computed;
}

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

// Of several DATs, the first that has the image names it, by an entry of
// its own form (the whole file) where that DAT has one.
int namingEntry(const RomTable& table, const std::vector<int>& byData, const std::vector<int>& byWhole) {
  if (byData.empty()) return byWhole.empty() ? -1 : byWhole.front();
  if (byWhole.empty()) return byData.front();
  int first = table.partOf(std::min(byData.front(), byWhole.front()));
  return table.partOf(byWhole.front()) == first ? byWhole.front() : byData.front();
}

// Headered DATs list the whole file, headerless ones the data behind the
// header, and mixed DATs both: a headered image is every entry of its data
// and of its whole file, and is named after an entry of its own form, the
// whole file, where there is one. A headered image that matches neither is
// an unknown image under its data CRC; a file without the header is no image
// unless its whole content matches.
Match matchDataOrWhole(const RomTable& table, const unsigned char* image, std::size_t size, unsigned extraHashes) {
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
  if (table.hasHashes()) {
    RomHashes data, all;
    if (!byData.empty()) {
      data = keepAgreeing(table, image + a78HeaderSize, size - a78HeaderSize, extraHashes, &byData, &match);
    }
    if (!byWhole.empty()) all = keepAgreeing(table, image, size, extraHashes, &byWhole, &match);
    match.hashes = !byWhole.empty() || data.kinds == 0 ? all : data;
  }
  // A file whose CRC-32 and size are an entry's is reported as such even
  // when another hash says it is not that entry.
  match.accepted = headered || !byWhole.empty() || !match.rejected.empty();
  match.crc = byWhole.empty() && headered ? dataCrc : whole;
  match.entry = namingEntry(table, byData, byWhole);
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
  row.sha1 = hashText(match.hashes, hashSha1);
  row.md5 = hashText(match.hashes, hashMd5);
}

// An image with an entry's CRC-32 and size but not its other hashes is not
// that entry: said, reported, and handed to no step, so that nothing moves
// it.
void reportHashMismatch(Scanner& scanner, const Match& match, const ImageSource& source) {
  const char* entry = scanner.table.displayName(match.rejected.front());
  std::string names;
  for (unsigned kind : {hashSha1, hashMd5, hashSha256}) {
    if ((match.differing & kind) != 0) names += std::string(names.empty() ? "" : " and ") + hashName(kind);
  }
  std::string place = source.fileName;
  if (source.memberName != nullptr) place += std::string(" > ") + source.memberName;
  logMessage("Hash mismatch: %s has the CRC-32 and size of %s but not its %s ... skipping\n", place.c_str(), entry,
             names.c_str());
  FileRow& row = scanner.record.row();
  row.status = FileStatus::HashMismatch;
  if (scanner.record.keepsRows()) row.entry = entry;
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
  // A report shows the SHA-1 and MD5 of every image whose hashes the
  // table had computed.
  unsigned extraHashes = record.keepsRows() ? hashSha1 | hashMd5 : 0;
  Match match = rules.needsHeaderAndAcceptedSize ? matchHeaderedOnly(scanner.table, image, size)
                                                 : matchDataOrWhole(scanner.table, image, size, extraHashes);
  if (!match.accepted) {
    logMessage("NOT in %s Format --> %s\n", systemName, name);
    record.status(FileStatus::NotAnImage);
    return;
  }
  noteMatch(scanner, match, image, size);
  if (match.entries.empty() && !match.rejected.empty()) {
    reportHashMismatch(scanner, match, source);
    logScanned(scanner, match, name);
    return;
  }
  handOn(scanner, match, source, size);
  logScanned(scanner, match, name);
}
