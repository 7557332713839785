// An archive's file as the archive sources hold it while the readers work
// on it: the file the walk opened, read whole in one read when it is small
// (the readers then work where its bytes lie), or read through the walk's
// own handle, and closed before an image goes to a step that may move it.
#pragma once

#include <cstdio>

#include "core/byte_source.h"
#include "scan/file_sources.h"
#include "scan/scanner.h"

/// How opening the archive's file went: the ZIP source reports a file the
/// walk could not open in the words the ZIP error log has always used.
enum class ArchiveOpening { Opened, CannotOpen, CannotSeekToEnd, CannotTakeSize };

class ArchiveFile {
 public:
  /// Reads the file the walk opened (see readFoundFile, and its limit of a
  /// whole read); ready() tells whether its bytes could be had.
  ArchiveFile(Scanner& scanner, const FoundFile& file, std::uint64_t wholeReadUpTo = wholeReadLimit);
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool ready() const { return ready_; }

  /// The file's bytes for a reader. Held in memory they stay readable after
  /// close(); read through the handle, only until then.
  const ByteSource& source() const { return source_; }

  /// The walk's handle as a stream, for a reader that takes a FILE* (a file
  /// too large to be read whole).
  FILE* stream() const { return streamOfOpenedFile(file_.handle); }

  /// The identity of what was read, for the step that moves the file.
  const FileIdentity& identity() const { return file_.identity; }

  /// Closes the walk's handle (again: nothing).
  void close() { file_.close(); }

 private:
  const FoundFile& file_;
  ByteSource source_ = ByteSource::inMemory(nullptr, 0);
  bool ready_ = false;
};
