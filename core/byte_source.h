// The bytes of one file as the archive readers see them: held whole in
// memory (the walk reads every file up to some megabytes in one read, and
// the readers then work from that), or an open file read a piece at a time.
// Every read names its offset and is checked against the real length, so no
// reader positions or reads past what the file holds, and no reader opens a
// file by name: what it reads is what the caller opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ByteSource {
 public:
  /// Bytes the caller holds in memory, and keeps alive while the source is
  /// used.
  static ByteSource inMemory(const unsigned char* data, std::uint64_t size) {
    ByteSource source;
    source.data_ = data;
    source.size_ = size;
    return source;
  }

  /// An open file of `size` bytes (as its open handle said); the caller
  /// keeps it open while the source is used.
  static ByteSource ofFile(FILE* file, std::uint64_t size) {
    ByteSource source;
    source.file_ = file;
    source.size_ = size;
    return source;
  }

  std::uint64_t size() const { return size_; }

  /// The bytes from `offset` on when they are held in memory (and offset is
  /// within them); null for a file.
  const unsigned char* memory(std::uint64_t offset = 0) const {
    return data_ != nullptr && offset <= size_ ? data_ + offset : nullptr;
  }

  /// Copies up to `count` bytes from `offset` into dest and returns how
  /// many: fewer only at the end of the bytes, or when the file cannot be
  /// positioned or read (failed() then tells).
  std::size_t read(std::uint64_t offset, unsigned char* dest, std::size_t count) const;

  /// Reads exactly `count` bytes from `offset`; false on fewer.
  bool readExactly(std::uint64_t offset, unsigned char* dest, std::size_t count) const {
    return read(offset, dest, count) == count;
  }

  /// True once a read of the file failed (as against ending).
  bool failed() const { return failed_; }

 private:
  ByteSource() = default;

  const unsigned char* data_ = nullptr;
  FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  mutable bool failed_ = false;
};
