#include "core/image_buffer.h"

#include <cstdint>
#include <cstdlib>

#include "core/log.h"

namespace {

// Files are read into this buffer straight from the page cache, whose pages
// start on a page boundary. The kernel copies at full speed only into a
// destination at the same offset within its page: on this project's
// machines a buffer 16 bytes off a boundary (where malloc puts a large
// block) doubled the system time of a list run.
constexpr std::size_t pageAlignment = 4096;

}  // namespace

bool ImageBuffer::reserve(std::size_t size) {
  if (size < capacity_) return true;
  // The old contents are not kept, so there is no need for realloc's copy.
  // A size whose spare bytes would wrap around cannot be had either.
  bool fits = size <= SIZE_MAX - imageBufferSpare - pageAlignment;
  void* block = fits ? std::malloc(size + imageBufferSpare + pageAlignment) : nullptr;
  if (block == nullptr) {
    logMessage("Oops. No memory! Trying to shutdown\n");
    return false;
  }
  std::free(block_);
  block_ = block;
  auto address = reinterpret_cast<std::uintptr_t>(block);
  data_ = static_cast<unsigned char*>(block) + (pageAlignment - address % pageAlignment) % pageAlignment;
  capacity_ = size;
  return true;
}

void ImageBuffer::release() {
  std::free(block_);
  block_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
}
