// Opening and closing a ZIP archive: the end record and the central
// directory, taken once from the caller's source.
#include "archive/zip_reader.h"

#include <cstdlib>
#include <new>

#include "archive/zip_end_record.h"
#include "archive/zip_outcome.h"

namespace {

bool isSingleDisk(const ZipEndRecord& end) {
  return end.thisDisk == end.directoryDisk && end.entriesOnDisk == end.totalEntries &&
         end.totalEntries != 0;
}

// The stated size is checked against the source before anything is
// allocated, so a damaged record cannot ask for more memory than the
// archive holds. In memory the directory is used where it lies.
ZipStatus takeDirectory(ZipArchive* archive, ZipProblem* problem) {
  const ZipEndRecord& end = archive->end;
  if (end.directoryOffset > archive->source.size() || !positionable(end.directoryOffset)) {
    return zipFailed(problem, ZipStatus::Damaged, "Seeking to central directory", ZipHint::Corrupt);
  }
  switch (archive->directory.take(archive->source, end.directoryOffset, end.directorySize)) {
    case SourceBytes::Outcome::Taken: return zipSucceeded(problem);
    case SourceBytes::Outcome::NoMemory: return zipFailed(problem, ZipStatus::NoMemory, nullptr, ZipHint::Corrupt);
    case SourceBytes::Outcome::Missing: break;
  }
  return zipFailed(problem, ZipStatus::Damaged, "Reading central directory", ZipHint::Corrupt);
}

ZipStatus readArchive(ZipArchive* archive, ZipProblem* problem) {
  if (archive->source.size() == 0) return zipFailed(problem, ZipStatus::Damaged, "Empty file", ZipHint::Corrupt);
  if (!zipFindEndRecord(archive)) return zipFailed(problem, ZipStatus::Damaged, "Reading ECD", ZipHint::Corrupt);
  if (!isSingleDisk(archive->end)) {
    return zipFailed(problem, ZipStatus::Unsupported, "Cannot span disks", ZipHint::Format);
  }
  return takeDirectory(archive, problem);
}

}  // namespace

ZipStatus zipOpen(const ByteSource& source, ZipArchive** archive, ZipProblem* problem) {
  *archive = nullptr;
  ZipArchive* opened = new (std::nothrow) ZipArchive(source);
  if (opened == nullptr) return zipFailed(problem, ZipStatus::NoMemory, nullptr, ZipHint::Corrupt);
  ZipStatus status = readArchive(opened, problem);
  if (status != ZipStatus::Ok) {
    zipClose(opened);
    return status;
  }
  *archive = opened;
  return status;
}

void zipClose(ZipArchive* archive) {
  if (archive == nullptr) return;
  std::free(archive->entry.name);
  delete archive;
}
