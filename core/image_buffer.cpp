#include "core/image_buffer.h"

#include <cstdint>
#include <cstdlib>

#include "core/log.h"

ImageBuffer imageBuffer;

bool reserveImageBuffer(std::size_t size) {
  if (size < imageBuffer.capacity) return true;
  // The old contents are not kept, so there is no need for realloc's copy.
  // A size whose spare bytes would wrap around cannot be had either.
  bool fits = size <= SIZE_MAX - imageBufferSpare;
  auto* block = fits ? static_cast<unsigned char*>(std::malloc(size + imageBufferSpare)) : nullptr;
  if (block == nullptr) {
    logMessage("Oops. No memory! Trying to shutdown\n");
    return false;
  }
  std::free(imageBuffer.data);
  imageBuffer.data = block;
  imageBuffer.capacity = size;
  return true;
}

void releaseImageBuffer() {
  std::free(imageBuffer.data);
  imageBuffer.data = nullptr;
  imageBuffer.capacity = 0;
}
