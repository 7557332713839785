// Opening and closing a ZIP archive: the end-of-central-directory search and
// the one read of the central directory. Error reporting lives here too.
#include "archive/zip_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/log.h"
#include "app/options.h"
#include "archive/zip_io.h"
#include "platform/platform.h"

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
bool findEndRecord(ZipArchive* archive) {
  for (std::size_t window = firstWindow;; window *= 2) {
    if (window > archive->fileLength) window = static_cast<std::size_t>(archive->fileLength);
    if (window < endRecordSize) return false;
    if (!zipSeek(archive->file, archive->fileLength - window)) return false;
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(window));
    if (bytes == nullptr) return false;
    if (!zipReadExactly(archive->file, bytes, window)) {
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

void parseEndRecord(ZipArchive* archive) {
  const unsigned char* p = archive->endBytes;
  ZipEndRecord& end = archive->end;
  end.thisDisk = zipLe16(p + 4);
  end.directoryDisk = zipLe16(p + 6);
  end.entriesOnDisk = zipLe16(p + 8);
  end.totalEntries = zipLe16(p + 10);
  end.directorySize = zipLe32(p + 12);
  end.directoryOffset = zipLe32(p + 16);
  end.commentLength = zipLe16(p + 20);
}

bool takeFileLength(ZipArchive* archive, const char* path) {
  if (std::fseek(archive->file, 0, SEEK_END) != 0) {
    zipError(path, "Seeking to end", zipHintFilesystem);
    return false;
  }
  long length = std::ftell(archive->file);
  if (length < 0) {
    zipError(path, "Get file size", zipHintFilesystem);
    return false;
  }
  if (length == 0) {
    zipError(path, "Empty file", zipHintCorrupt);
    return false;
  }
  archive->fileLength = static_cast<std::uint64_t>(length);
  return true;
}

bool isSingleDisk(const ZipEndRecord& end) {
  return end.thisDisk == end.directoryDisk && end.entriesOnDisk == end.totalEntries &&
         end.totalEntries != 0;
}

// The stated size is checked against the file before anything is allocated,
// so a damaged record cannot ask for more memory than the file holds.
bool readDirectory(ZipArchive* archive, const char* path) {
  const ZipEndRecord& end = archive->end;
  if (end.directoryOffset > archive->fileLength || !zipSeek(archive->file, end.directoryOffset)) {
    zipError(path, "Seeking to central directory", zipHintCorrupt);
    return false;
  }
  if (end.directorySize > archive->fileLength - end.directoryOffset) {
    zipError(path, "Reading central directory", zipHintCorrupt);
    return false;
  }
  // An empty directory still gets a block of one byte.
  std::size_t size = end.directorySize;
  archive->directory = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  if (archive->directory == nullptr) return false;
  if (!zipReadExactly(archive->file, archive->directory, size)) {
    zipError(path, "Reading central directory", zipHintCorrupt);
    return false;
  }
  return true;
}

bool openAndRead(ZipArchive* archive, const char* path) {
  archive->file = openFile(path, "rb");
  if (archive->file == nullptr) {
    zipError(path, "Opening for reading", zipHintFilesystem);
    return false;
  }
  if (!takeFileLength(archive, path)) return false;
  if (!findEndRecord(archive)) {
    zipError(path, "Reading ECD", zipHintCorrupt);
    return false;
  }
  parseEndRecord(archive);
  if (!isSingleDisk(archive->end)) {
    zipError(path, "Cannot span disks", zipHintFormat);
    return false;
  }
  if (!readDirectory(archive, path)) return false;
  std::size_t pathLength = std::strlen(path);
  archive->name = static_cast<char*>(std::malloc(pathLength + 1));
  if (archive->name == nullptr) return false;
  std::memcpy(archive->name, path, pathLength + 1);
  return true;
}

}  // namespace

ZipArchive* zipOpen(const char* path) {
  if (path == nullptr) return nullptr;
  ZipArchive* archive = new (std::nothrow) ZipArchive;
  if (archive == nullptr) return nullptr;
  if (!openAndRead(archive, path)) {
    zipClose(archive);
    return nullptr;
  }
  return archive;
}

void zipClose(ZipArchive* archive) {
  if (archive == nullptr) return;
  if (archive->file != nullptr) std::fclose(archive->file);
  std::free(archive->name);
  std::free(archive->endBytes);
  std::free(archive->directory);
  std::free(archive->entry.name);
  delete archive;
}

void zipError(const char* archiveName, const char* message, const char* hint) {
  if (archiveName == nullptr) archiveName = "";
  if (!runOptions.quiet) logMessage("Error in zipfile %s\n%s\n", archiveName, hint);
  FILE* log = openOutputFile("Nuvo_ZIP", "a");
  if (log == nullptr) return;
  std::fprintf(log, "Error in zipfile %s: %s\n", archiveName, message);
  std::fclose(log);
}
