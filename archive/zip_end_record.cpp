// Finding the end-of-central-directory record: windows read from the end of
// the file, starting at 2048 bytes and doubling.
#include "archive/zip_end_record.h"

#include <cstdlib>
#include <cstring>

#include "core/file_bytes.h"

namespace {

constexpr std::size_t endRecordSize = 22;  // a record without a comment
constexpr std::size_t firstWindow = 2048;
// The record's comment is at most 65535 bytes, so a record that exists lies
// within the last 65557 bytes; this window covers that and bounds the memory
// a large non-ZIP file can make the search take.
constexpr std::size_t lastWindow = 131072;

bool isEndSignature(const unsigned char* p) {
  return p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06;
}

// Where the signature lies in the window, nearest the file's end first.
bool findSignature(const unsigned char* window, std::size_t size, std::size_t* found) {
  for (std::size_t pos = size - endRecordSize + 1; pos-- > 0;) {
    if (isEndSignature(window + pos)) {
      *found = pos;
      return true;
    }
  }
  return false;
}

// Keeps the bytes from the record to the end of the file.
bool keepRecord(ZipArchive* archive, const unsigned char* record, std::size_t length) {
  archive->endBytes = static_cast<unsigned char*>(std::malloc(length));
  if (archive->endBytes == nullptr) return false;
  std::memcpy(archive->endBytes, record, length);
  archive->endLength = length;
  return true;
}

// A failed seek, allocation or read ends the search at once; only a window
// without the signature makes it try a larger one.
bool searchWindows(ZipArchive* archive) {
  for (std::size_t window = firstWindow;; window *= 2) {
    if (window > archive->fileLength) window = static_cast<std::size_t>(archive->fileLength);
    if (window < endRecordSize) return false;
    if (!seekToOffset(archive->file, archive->fileLength - window)) return false;
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(window));
    if (bytes == nullptr) return false;
    if (!readExactly(archive->file, bytes, window)) {
      std::free(bytes);
      return false;
    }
    std::size_t pos = 0;
    bool found = findSignature(bytes, window, &pos);
    bool kept = found && keepRecord(archive, bytes + pos, window - pos);
    std::free(bytes);
    if (found) return kept;
    if (window == archive->fileLength || window >= lastWindow) return false;
  }
}

void parseRecord(ZipArchive* archive) {
  const unsigned char* p = archive->endBytes;
  ZipEndRecord& end = archive->end;
  end.thisDisk = readLe16(p + 4);
  end.directoryDisk = readLe16(p + 6);
  end.entriesOnDisk = readLe16(p + 8);
  end.totalEntries = readLe16(p + 10);
  end.directorySize = readLe32(p + 12);
  end.directoryOffset = readLe32(p + 16);
  end.commentLength = readLe16(p + 20);
}

}  // namespace

bool zipFindEndRecord(ZipArchive* archive) {
  if (!searchWindows(archive)) return false;
  parseRecord(archive);
  return true;
}
