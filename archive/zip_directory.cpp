// Walking the central directory: each call parses one file header from the
// directory, held in memory (where the archive lies, or read from its file).
#include <cstdlib>
#include <cstring>

#include "archive/source_bytes.h"
#include "archive/zip_outcome.h"
#include "archive/zip_reader.h"
#include "core/file_bytes.h"

namespace {

constexpr std::uint64_t headerSize = 46;  // fixed part of a file header
constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint16_t sizesFollowData = 0x0008;  // flag bit 3: a data descriptor

bool hasSignature(const unsigned char* p, unsigned char kind, unsigned char kindToo) {
  return p[0] == 0x50 && p[1] == 0x4B && p[2] == kind && p[3] == kindToo;
}

// Only the first flaw is kept: what follows it is read out of step anyway.
void noteFlaw(ZipArchive* archive, const char* flaw) {
  if (archive->flaw == nullptr) archive->flaw = flaw;
}

// What the entry's local header says against it, or null when it agrees.
const char* localHeaderFlaw(const ZipArchive* archive, const ZipEntry& entry) {
  const std::uint64_t at = entry.localHeaderOffset;
  SourceBytes local;
  if (at > archive->source.size() ||
      local.take(archive->source, at, localHeaderSize + entry.fileNameLength) != SourceBytes::Outcome::Taken) {
    return "Local header past the end of the archive";
  }
  const unsigned char* p = local.data();
  if (!hasSignature(p, 0x03, 0x04)) return "Wrong local header signature";
  if (readLe16(p + 26) != entry.fileNameLength || std::memcmp(p + 30, entry.name, entry.fileNameLength) != 0) {
    return "Local header names another member";
  }
  if (readLe16(p + 8) != entry.method) return "Local header states another method";
  bool sizesHere = (readLe16(p + 6) & sizesFollowData) == 0;
  if (sizesHere && (readLe32(p + 14) != entry.crc32 || readLe32(p + 18) != entry.compressedSize ||
                    readLe32(p + 22) != entry.uncompressedSize)) {
    return "Local header states other sizes or CRC";
  }
  std::uint64_t dataEnd = at + localHeaderSize + entry.fileNameLength + readLe16(p + 28) + entry.compressedSize;
  if (dataEnd > archive->end.directoryOffset) return "Member data run into the central directory";
  return nullptr;
}

void parseHeader(const unsigned char* p, ZipEntry* entry) {
  entry->versionMadeBy = p[4];
  entry->hostMadeBy = p[5];
  entry->versionNeeded = p[6];
  entry->hostNeeded = p[7];
  entry->flags = readLe16(p + 8);
  entry->method = readLe16(p + 10);
  entry->modTime = readLe16(p + 12);
  entry->modDate = readLe16(p + 14);
  entry->crc32 = readLe32(p + 16);
  entry->compressedSize = readLe32(p + 20);
  entry->uncompressedSize = readLe32(p + 24);
  entry->fileNameLength = readLe16(p + 28);
  entry->extraLength = readLe16(p + 30);
  entry->commentLength = readLe16(p + 32);
  entry->diskStart = readLe16(p + 34);
  entry->internalAttributes = readLe16(p + 36);
  entry->externalAttributes = readLe32(p + 38);
  entry->localHeaderOffset = readLe32(p + 42);
}

// A failed entry ends the listing for good, even if the caller asks again.
ZipStatus failListing(ZipArchive* archive, ZipProblem* problem, ZipStatus status, const char* message) {
  archive->cursor = archive->end.directorySize;
  archive->ended = true;
  noteFlaw(archive, message != nullptr ? message : "Listing failed");
  return zipFailed(problem, status, message, ZipHint::Corrupt);
}

// Takes the file header at p as the current entry, its name copied into a
// new text, and moves the cursor past it.
ZipStatus takeEntry(ZipArchive* archive, const unsigned char* p, ZipProblem* problem) {
  ZipEntry& entry = archive->entry;
  std::free(entry.name);
  entry.name = nullptr;
  parseHeader(p, &entry);
  entry.name = static_cast<char*>(std::malloc(entry.fileNameLength + 1u));
  if (entry.name == nullptr) {
    return failListing(archive, problem, ZipStatus::NoMemory, "Out of Memory in filename length");
  }
  std::memcpy(entry.name, p + headerSize, entry.fileNameLength);
  entry.name[entry.fileNameLength] = '\0';
  archive->cursor += headerSize + entry.fileNameLength + entry.extraLength + entry.commentLength;
  ++archive->listed;
  if (!hasSignature(p, 0x01, 0x02)) noteFlaw(archive, "Wrong central directory signature");
  if (archive->flaw == nullptr) noteFlaw(archive, localHeaderFlaw(archive, entry));
  return zipSucceeded(problem);
}

// The listing ends: the directory must have ended at its stated size and
// held the entries the end record counts.
ZipStatus endListing(ZipArchive* archive, ZipProblem* problem) {
  if (!archive->ended) {
    archive->ended = true;
    if (archive->cursor != archive->end.directorySize) noteFlaw(archive, "Entries run past the central directory");
    if (archive->listed != archive->end.totalEntries) noteFlaw(archive, "Entry count differs from the end record");
  }
  return zipSucceeded(problem, ZipStatus::End);
}

}  // namespace

ZipStatus zipNextEntry(ZipArchive* archive, const ZipEntry** found, ZipProblem* problem) {
  *found = nullptr;
  if (archive == nullptr || archive->directory.data() == nullptr) return zipSucceeded(problem, ZipStatus::End);
  const std::uint64_t size = archive->end.directorySize;
  // The extra field and comment lengths are not checked when the cursor
  // moves; a cursor pushed past the end simply ends the listing here.
  if (archive->cursor >= size) return endListing(archive, problem);
  const std::uint64_t left = size - archive->cursor;
  const unsigned char* p = archive->directory.data() + archive->cursor;
  // The name length is read only once the fixed bytes are known to be there.
  if (left < headerSize || left - headerSize < readLe16(p + 28)) {
    return failListing(archive, problem, ZipStatus::Damaged, "Invalid filename length in directory");
  }
  ZipStatus status = takeEntry(archive, p, problem);
  if (status == ZipStatus::Ok) *found = &archive->entry;
  return status;
}

const char* zipListingFlaw(const ZipArchive* archive) {
  if (archive == nullptr || !archive->ended) return "Listing not finished";
  return archive->flaw;
}
