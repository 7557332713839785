// The one buffer that every candidate image is read into before it is
// identified. It always has 65536 spare bytes behind `capacity`, and
// `capacity` never shrinks while the buffer lives.
#pragma once

#include <cstddef>

struct ImageBuffer {
  unsigned char* data = nullptr;  // capacity + 65536 bytes, or absent
  std::size_t capacity = 0;       // the size last reserved
};

constexpr std::size_t imageBufferSpare = 65536;
constexpr std::size_t walkBufferSize = 213120;

extern ImageBuffer imageBuffer;

/// Makes sure the buffer can take `size` bytes. A size below the capacity
/// does nothing; otherwise a new block of size + 65536 bytes replaces the old
/// one (contents not kept). On failure logs "Oops. No memory! Trying to
/// shutdown\n", keeps the old block and returns false.
bool reserveImageBuffer(std::size_t size);

/// Releases the block; capacity goes back to 0.
void releaseImageBuffer();
