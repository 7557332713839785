// Reading a 7z header's bytes in order, never past their end: single bytes,
// the format's variable-length numbers, runs of bytes and bit fields.
#pragma once

#include <cstddef>
#include <cstdint>

class SevenZipCursor {
 public:
  SevenZipCursor(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}

  std::size_t left() const { return left_; }
  const unsigned char* position() const { return at_; }

  bool byte(unsigned char* value) {
    if (left_ == 0) return false;
    *value = *at_++;
    --left_;
    return true;
  }

  /// The next count bytes (false, and nothing taken, when fewer are left).
  bool take(std::uint64_t count, const unsigned char** bytes) {
    if (count > left_) return false;
    *bytes = at_;
    at_ += count;
    left_ -= static_cast<std::size_t>(count);
    return true;
  }

  bool skip(std::uint64_t count) {
    const unsigned char* ignored = nullptr;
    return take(count, &ignored);
  }

  /// A number: the high bits of the first byte tell how many bytes follow
  /// (little-endian); the first byte's remaining bits are the top ones.
  bool number(std::uint64_t* value) {
    unsigned char first = 0;
    if (!byte(&first)) return false;
    *value = 0;
    unsigned char mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        *value |= static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
        return true;
      }
      unsigned char next = 0;
      if (!byte(&next)) return false;
      *value |= static_cast<std::uint64_t>(next) << (8 * i);
      mask = static_cast<unsigned char>(mask >> 1);
    }
    return true;
  }

  /// count flags, most significant bit first, one per byte of flags.
  bool bits(std::size_t count, unsigned char* flags) {
    unsigned char current = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i % 8 == 0 && !byte(&current)) return false;
      flags[i] = (current >> (7 - i % 8)) & 1;
    }
    return true;
  }

 private:
  const unsigned char* at_;
  std::size_t left_;
};
