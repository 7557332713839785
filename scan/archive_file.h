// An archive's file as the archive sources hold it while the readers work
// on it: opened once by name, its length taken from the open handle, read
// through a ByteSource, and closed before an image goes to a step that may
// move the file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/byte_source.h"

/// How opening the archive's file went: the ZIP source reports each failure
/// in the words the ZIP error log has always used.
enum class ArchiveOpening { Opened, CannotOpen, CannotSeekToEnd, CannotTakeSize };

class ArchiveFile {
 public:
  /// Opens the file `name` for reading and takes its length.
  explicit ArchiveFile(const char* name);
  ~ArchiveFile() { close(); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  ArchiveOpening opening() const { return opening_; }

  /// The open file's bytes for a reader; read from until close().
  ByteSource source() const { return ByteSource::ofFile(file_, size_); }

  /// Closes the file (again: nothing).
  void close();

 private:
  FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  ArchiveOpening opening_ = ArchiveOpening::CannotOpen;
};
