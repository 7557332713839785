// The buffer that every candidate image is read into before it is
// identified. It always has 65536 spare bytes behind `capacity`, and
// `capacity` never shrinks while the buffer lives. The walk owns one for
// its run.
#pragma once

#include <cstddef>

constexpr std::size_t imageBufferSpare = 65536;
constexpr std::size_t walkBufferSize = 213120;

class ImageBuffer {
 public:
  ImageBuffer() = default;
  ~ImageBuffer() { release(); }
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  /// Makes sure the buffer can take `size` bytes. A size below the capacity
  /// does nothing; otherwise a new block of size + 65536 bytes replaces the
  /// old one (contents not kept). On failure logs "Oops. No memory! Trying
  /// to shutdown\n", keeps the old block and returns false.
  bool reserve(std::size_t size);

  /// Releases the block; capacity goes back to 0.
  void release();

  unsigned char* data() const { return data_; }
  /// The size last reserved; capacity() + imageBufferSpare bytes are there.
  std::size_t capacity() const { return capacity_; }

 private:
  void* block_ = nullptr;          // as malloc gave it
  unsigned char* data_ = nullptr;  // within it, on a page boundary
  std::size_t capacity_ = 0;
};
