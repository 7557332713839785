/*
 * Carries out ByteSource reads, clamping each request to the recorded size first.
 */
#include "core/byte_source.h"

#include <cstring>

#include "core/file_bytes.h"

std::size_t ByteSource::read(std::uint64_t offset, unsigned char* dest, std::size_t count) const {
  if (offset >= size_) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  if (data_ != nullptr) {
    std::memcpy(dest, data_ + offset, count);
    return count;
  }
  if (file_ == nullptr || !seekToOffset(file_, offset)) {
    failed_ = true;
    return 0;
  }
  std::size_t got = std::fread(dest, 1, count, file_);
  // A short read marks failure only on a stream error; the file ending early is not one.
  if (got < count && std::ferror(file_)) failed_ = true;
  return got;
}
