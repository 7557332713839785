// Bytes that the archive readers take from a ByteSource: used where they
// lie when the source is in memory, read into room of their own from a
// file. An archive held in memory is so read without copying what need not
// be copied (its central directory, the compressed input of a member).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

/// The `count` bytes of `source` at `offset`: where they lie when the
/// source is in memory, else read into `room` (which has room for count
/// bytes). Null when the source does not hold them all or cannot read them.
inline const unsigned char* sourceBytesAt(const ByteSource& source, std::uint64_t offset, std::size_t count,
                                          unsigned char* room) {
  if (const unsigned char* inPlace = source.memory(offset)) {
    return count <= source.size() - offset ? inPlace : nullptr;
  }
  return source.readExactly(offset, room, count) ? room : nullptr;
}

/// Whether a file position (a long: 32 bits on Windows) can name `offset`.
/// The ZIP reader reports an offset beyond it as a place it cannot seek to,
/// as it always has, and does so for bytes in memory too, so that an
/// archive reads the same from either kind of source.
inline bool positionable(std::uint64_t offset) { return offset <= static_cast<std::uint64_t>(LONG_MAX); }

/// A run of bytes taken from a source as one block, whatever its length
/// (a central directory, a window at the end of a file): in place for a
/// source in memory, else in a block allocated for it and released with
/// the object.
class SourceBytes {
 public:
  enum class Outcome {
    Taken,     ///< data() holds the bytes
    Missing,   ///< the source does not hold them all, or cannot read them
    NoMemory,  ///< no block could be had for a file's bytes
  };

  SourceBytes() = default;
  ~SourceBytes();
  SourceBytes(const SourceBytes&) = delete;
  SourceBytes& operator=(const SourceBytes&) = delete;

  /// Takes the `count` bytes at `offset`, all of them or none; what was
  /// taken before is let go. The length is checked against the source
  /// before anything is allocated, so no claim of a damaged archive can ask
  /// for more memory than the source holds.
  Outcome take(const ByteSource& source, std::uint64_t offset, std::size_t count);

  /// The bytes taken; null before a take and after a failed one.
  const unsigned char* data() const { return data_; }

 private:
  void release();

  const unsigned char* data_ = nullptr;
  unsigned char* block_ = nullptr;  // owned: bytes read from a file
};
