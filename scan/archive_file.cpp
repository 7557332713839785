#include "scan/archive_file.h"

#include "platform/platform.h"

namespace {

// The length of the open file, from its end. The file is left at its end:
// every read of a ByteSource names its own offset.
ArchiveOpening takeLength(FILE* file, std::uint64_t* length) {
  if (std::fseek(file, 0, SEEK_END) != 0) return ArchiveOpening::CannotSeekToEnd;
  long end = std::ftell(file);
  if (end < 0) return ArchiveOpening::CannotTakeSize;
  *length = static_cast<std::uint64_t>(end);
  return ArchiveOpening::Opened;
}

}  // namespace

ArchiveFile::ArchiveFile(const char* name) {
  file_ = openFile(name, "rb");
  if (file_ == nullptr) return;
  opening_ = takeLength(file_, &size_);
  if (opening_ != ArchiveOpening::Opened) close();
}

void ArchiveFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
