// Bit input of the RAR 2.0 decompressor: packed bytes are read through a
// buffer of 8192 bytes, most significant bit first, and peeked 16 bits at a
// time. The buffer is refilled only at fixed margins, so a single bit read
// never checks for the end of the input; behind the real end of the packed
// data the buffer holds zeros, so peeks there read harmless bytes.
#pragma once

#include <cstdint>

/// Where packed bytes come from: read gives up to count bytes into dst and
/// returns how many it gave (fewer only when the packed data are used up).
struct RarPackedSource {
  std::uint32_t (*read)(void* context, unsigned char* dst, std::uint32_t count);
  void* context;
};

constexpr std::uint32_t rarInputSize = 8192;
// Zeros behind the buffer: the deepest peek reaches 2 bytes past position
// 8191, so these keep every peek inside the array whatever the stream says.
constexpr std::uint32_t rarInputPad = 64;
// Refill margins: the main loop, the start of a table read and each
// code-length symbol of a table read (each leaves room for the longest run
// of reads that can follow before the next check).
constexpr std::uint32_t rarRefillMain = 8162;
constexpr std::uint32_t rarRefillTables = 8167;
constexpr std::uint32_t rarRefillLengths = 8187;

struct RarBitInput {
  unsigned char bytes[rarInputSize + rarInputPad];
  std::uint32_t pos;       // byte position of the reader
  std::uint32_t bit;       // 0..7, counted from the most significant bit
  std::uint32_t validEnd;  // real end of the packed bytes in the buffer
  std::uint32_t checkPos;  // the main loop looks closer once pos passes this
  bool sourceDone;         // the source gave a short read: nothing more comes
  RarPackedSource source;
};

/// Starts the reader on a new member: fills the buffer from position 0.
void fillInput(RarBitInput* in, const RarPackedSource& source);

/// Moves the last 32 bytes to the front and reads up to 8160 bytes behind
/// them. Callers call it only when pos has passed one of the margins.
void refillInput(RarBitInput* in);

/// True once the reader has consumed at least a whole byte beyond the real
/// end of the packed data and no more will come: the stream is exhausted.
inline bool inputExhausted(const RarBitInput& in) {
  return in.sourceDone && in.pos > in.validEnd;
}

inline std::uint32_t peek16(const RarBitInput& in) {
  std::uint32_t v = (std::uint32_t(in.bytes[in.pos]) << 16) |
                    (std::uint32_t(in.bytes[in.pos + 1]) << 8) | in.bytes[in.pos + 2];
  return (v >> (8 - in.bit)) & 0xFFFF;
}

inline void skipBits(RarBitInput* in, std::uint32_t n) {
  in->bit += n;
  in->pos += in->bit >> 3;
  in->bit &= 7;
}

/// n from 0 to 16; 0 reads nothing and gives 0.
inline std::uint32_t getBits(RarBitInput* in, std::uint32_t n) {
  if (n == 0) return 0;
  std::uint32_t v = peek16(*in) >> (16 - n);
  skipBits(in, n);
  return v;
}
