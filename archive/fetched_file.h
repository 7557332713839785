// A file's whole bytes for a reader that wants them in memory, such as the
// DAT reader: the file itself, or the one member of a ZIP archive whose name
// has one of the wanted extensions (published DATs often come packed so).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

/// The bytes of a fetched file: mapped where the system can map it, since
/// reading a large file into fresh memory costs more than mapping the
/// system's cached pages; else read.
class FetchedFile {
 public:
  FetchedFile() = default;
  ~FetchedFile() { unmapFile(&mapped_); }
  FetchedFile(const FetchedFile&) = delete;
  FetchedFile& operator=(const FetchedFile&) = delete;

  const unsigned char* data() const { return mapped_.data != nullptr ? mapped_.data : read_.get(); }
  std::size_t size() const { return mapped_.data != nullptr ? mapped_.size : readSize_; }
  /// The name of the file that held the bytes: the path, or the member's
  /// name for a ZIP archive.
  const std::string& name() const { return name_; }

 private:
  friend std::string fetchFileOrZipMember(const char*, const char*, std::size_t, FetchedFile*);
  MappedFile mapped_;
  // Bytes that are read over at once: not zeroed first, since zeroing the
  // room of a large file would cost nearly as much as reading it.
  std::unique_ptr<unsigned char[]> read_;
  std::size_t readSize_ = 0;
  std::string name_;
};

/// Fetches `path`, or, when it is a ZIP archive, its one member whose name
/// ends in one of `memberExtensions` (a list such as ".dat.xml", any case).
/// Empty when fetched; else a short lower-case reason ("cannot open it: "
/// and the system's reason, "it is a folder", "it is not a regular file",
/// "file too large", "damaged ZIP archive", "unsupported compression", "the
/// ZIP archive holds no .dat or .xml file" ...). What `path` names and its
/// size are looked at first, so nothing larger than `limit` bytes is read
/// or held, and nothing but a regular file is read at all.
std::string fetchFileOrZipMember(const char* path, const char* memberExtensions, std::size_t limit,
                                 FetchedFile* file);
