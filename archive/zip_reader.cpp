// Opening and closing a ZIP archive: the file's length, the end record and
// the one read of the central directory. Error reporting lives here too.
#include "archive/zip_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/zip_end_record.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "core/run_options.h"
#include "platform/platform.h"

namespace {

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
  if (end.directoryOffset > archive->fileLength || !seekToOffset(archive->file, end.directoryOffset)) {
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
  if (!readExactly(archive->file, archive->directory, size)) {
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
  if (!zipFindEndRecord(archive)) {
    zipError(path, "Reading ECD", zipHintCorrupt);
    return false;
  }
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
