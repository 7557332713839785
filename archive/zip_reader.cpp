// Opening and closing a ZIP archive: the file's length, the end record and
// the one read of the central directory.
#include "archive/zip_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/zip_end_record.h"
#include "archive/zip_outcome.h"
#include "core/file_bytes.h"
#include "platform/platform.h"

namespace {

ZipStatus takeFileLength(ZipArchive* archive, ZipProblem* problem) {
  if (std::fseek(archive->file, 0, SEEK_END) != 0) {
    return zipFailed(problem, ZipStatus::Unreadable, "Seeking to end", ZipHint::Filesystem);
  }
  long length = std::ftell(archive->file);
  if (length < 0) return zipFailed(problem, ZipStatus::Unreadable, "Get file size", ZipHint::Filesystem);
  if (length == 0) return zipFailed(problem, ZipStatus::Damaged, "Empty file", ZipHint::Corrupt);
  archive->fileLength = static_cast<std::uint64_t>(length);
  return ZipStatus::Ok;
}

bool isSingleDisk(const ZipEndRecord& end) {
  return end.thisDisk == end.directoryDisk && end.entriesOnDisk == end.totalEntries &&
         end.totalEntries != 0;
}

// The stated size is checked against the file before anything is allocated,
// so a damaged record cannot ask for more memory than the file holds.
ZipStatus readDirectory(ZipArchive* archive, ZipProblem* problem) {
  const ZipEndRecord& end = archive->end;
  if (end.directoryOffset > archive->fileLength || !seekToOffset(archive->file, end.directoryOffset)) {
    return zipFailed(problem, ZipStatus::Damaged, "Seeking to central directory", ZipHint::Corrupt);
  }
  if (end.directorySize > archive->fileLength - end.directoryOffset) {
    return zipFailed(problem, ZipStatus::Damaged, "Reading central directory", ZipHint::Corrupt);
  }
  // An empty directory still gets a block of one byte.
  std::size_t size = end.directorySize;
  archive->directory = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  if (archive->directory == nullptr) return zipFailed(problem, ZipStatus::NoMemory, nullptr, ZipHint::Corrupt);
  if (!readExactly(archive->file, archive->directory, size)) {
    return zipFailed(problem, ZipStatus::Damaged, "Reading central directory", ZipHint::Corrupt);
  }
  return ZipStatus::Ok;
}

ZipStatus keepName(ZipArchive* archive, const char* path, ZipProblem* problem) {
  std::size_t pathLength = std::strlen(path);
  archive->name = static_cast<char*>(std::malloc(pathLength + 1));
  if (archive->name == nullptr) return zipFailed(problem, ZipStatus::NoMemory, nullptr, ZipHint::Corrupt);
  std::memcpy(archive->name, path, pathLength + 1);
  return zipSucceeded(problem);
}

ZipStatus openAndRead(ZipArchive* archive, const char* path, ZipProblem* problem) {
  archive->file = openFile(path, "rb");
  if (archive->file == nullptr) {
    return zipFailed(problem, ZipStatus::Unreadable, "Opening for reading", ZipHint::Filesystem);
  }
  ZipStatus status = takeFileLength(archive, problem);
  if (status != ZipStatus::Ok) return status;
  if (!zipFindEndRecord(archive)) return zipFailed(problem, ZipStatus::Damaged, "Reading ECD", ZipHint::Corrupt);
  if (!isSingleDisk(archive->end)) {
    return zipFailed(problem, ZipStatus::Unsupported, "Cannot span disks", ZipHint::Format);
  }
  status = readDirectory(archive, problem);
  return status != ZipStatus::Ok ? status : keepName(archive, path, problem);
}

}  // namespace

ZipStatus zipOpen(const char* path, ZipArchive** archive, ZipProblem* problem) {
  *archive = nullptr;
  if (path == nullptr) return zipFailed(problem, ZipStatus::Unreadable, nullptr, ZipHint::Filesystem);
  ZipArchive* opened = new (std::nothrow) ZipArchive;
  if (opened == nullptr) return zipFailed(problem, ZipStatus::NoMemory, nullptr, ZipHint::Corrupt);
  ZipStatus status = openAndRead(opened, path, problem);
  if (status != ZipStatus::Ok) {
    zipClose(opened);
    return status;
  }
  *archive = opened;
  return status;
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
