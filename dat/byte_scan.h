// Sixteen bytes at a time: the searches that run over nearly every byte of a
// large DAT (attribute values, text between tags, game names checked as
// file names). Where the compiler has no SSE2 (never on x86-64), a byte at a
// time; both give the same answer.
#pragma once

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// The bytes a search stops at: every byte below 32 (or every one but tab and
/// LF) and `Count` others.
template <std::size_t Count>
struct ByteStops {
  bool passTabAndLineFeed = false;
  std::array<unsigned char, Count> bytes{};

  bool stopsAt(unsigned char byte) const {
    if (byte < 32) return !(passTabAndLineFeed && (byte == '\t' || byte == '\n'));
    for (unsigned char stop : bytes) {
      if (byte == stop) return true;
    }
    return false;
  }
};

#if defined(__SSE2__)

namespace byte_scan_detail {

// A bit per byte of the 16 at `at` that `stops` stops at.
template <std::size_t Count>
inline unsigned stopBits(const unsigned char* at, const ByteStops<Count>& stops) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // byte <= 31, unsigned: the smaller of it and 31 is the byte itself.
  __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(31)), bytes);
  if (stops.passTabAndLineFeed) {
    __m128i passed = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    hit = _mm_andnot_si128(passed, hit);
  }
  for (unsigned char stop : stops.bytes) {
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(stop))));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

}  // namespace byte_scan_detail

#endif

/// The first offset from `from` on, before `length`, whose byte `stops`
/// stops at; `length` when there is none.
template <std::size_t Count>
inline std::size_t findByteStop(const unsigned char* data, std::size_t from, std::size_t length,
                                const ByteStops<Count>& stops) {
  std::size_t pos = from;
#if defined(__SSE2__)
  while (pos <= length && length - pos >= 16) {
    unsigned bits = byte_scan_detail::stopBits(data + pos, stops);
    if (bits != 0) return pos + static_cast<std::size_t>(__builtin_ctz(bits));
    pos += 16;
  }
#endif
  while (pos < length && !stops.stopsAt(data[pos])) ++pos;
  return pos;
}

/// True when any of the `length` bytes at `data` is one `stops` stops at.
/// A text of sixteen bytes or more reads its last sixteen again where its
/// length is not a multiple of them, instead of going a byte at a time.
template <std::size_t Count>
inline bool holdsByteStop(const unsigned char* data, std::size_t length, const ByteStops<Count>& stops) {
#if defined(__SSE2__)
  if (length >= 16) {
    std::size_t pos = 0;
    for (; length - pos >= 16; pos += 16) {
      if (byte_scan_detail::stopBits(data + pos, stops) != 0) return true;
    }
    return pos < length && byte_scan_detail::stopBits(data + length - 16, stops) != 0;
  }
#endif
  bool found = false;
  for (std::size_t pos = 0; pos < length; ++pos) found |= stops.stopsAt(data[pos]);
  return found;
}
