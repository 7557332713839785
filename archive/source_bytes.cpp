/*
 * Lends out a run of a source's bytes: take() points into the source when it lies in memory, else
 * reads the run into a malloc'd block, which release() frees before each take and in the
 * destructor.
 */
#include "archive/source_bytes.h"

#include <cstdlib>

SourceBytes::~SourceBytes() { release(); }

void SourceBytes::release() {
  std::free(block_);
  block_ = nullptr;
  data_ = nullptr;
}

SourceBytes::Outcome SourceBytes::take(const ByteSource& source, std::uint64_t offset, std::size_t count) {
  release();
  // Subtracting instead of adding keeps offset plus count from overflowing; with size 100 and
  // offset 90, at most 10 bytes pass.
  if (offset > source.size() || count > source.size() - offset) return Outcome::Missing;
  if (const unsigned char* inPlace = source.memory(offset)) {
    data_ = inPlace;
    return Outcome::Taken;
  }
  // An empty run still gets a block of one byte, so that data() is set.
  block_ = static_cast<unsigned char*>(std::malloc(count > 0 ? count : 1));
  if (block_ == nullptr) return Outcome::NoMemory;
  if (!source.readExactly(offset, block_, count)) {
    release();
    return Outcome::Missing;
  }
  data_ = block_;
  return Outcome::Taken;
}
