#include "core/image_buffer.h"

#include <cstdint>
#include <cstdlib>

#include "core/log.h"

bool ImageBuffer::reserve(std::size_t size) {
  if (size < capacity_) return true;
  // The old contents are not kept, so there is no need for realloc's copy.
  // A size whose spare bytes would wrap around cannot be had either.
  bool fits = size <= SIZE_MAX - imageBufferSpare;
  auto* block = fits ? static_cast<unsigned char*>(std::malloc(size + imageBufferSpare)) : nullptr;
  if (block == nullptr) {
    logMessage("Oops. No memory! Trying to shutdown\n");
    return false;
  }
  std::free(data_);
  data_ = block;
  capacity_ = size;
  return true;
}

void ImageBuffer::release() {
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}
