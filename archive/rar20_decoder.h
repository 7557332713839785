// The RAR 2.0 decompressor: LZ77 over a 1 MB ring window with Huffman-coded
// symbols, and an audio mode that predicts each byte in up to four
// interleaved channels. One decoder state serves a whole extraction call and
// carries over from member to member, as solid archives need.
//
// The decoder reports no errors: damaged data give wrong bytes or a short
// output, never a read or write outside its buffers, and decoding always
// ends within a bounded amount of work once the packed data are used up.
#pragma once

#include <cstdint>

#include "archive/rar20_bits.h"
#include "archive/rar20_huffman.h"

constexpr std::uint32_t rarWindowSize = 1048576;
constexpr std::uint32_t rarWindowMask = rarWindowSize - 1;
constexpr std::uint32_t rarLzTableSize = 374;  // 298 + 48 + 28
constexpr std::uint32_t rarMaxTableSize = 1028;  // 4 audio channels of 257
constexpr std::uint16_t rarSolidFlag = 0x10;

struct AudioChannel {
  std::int32_t k[5];      // weights K1..K5
  std::int32_t d[4];      // deltas D1..D4
  std::int32_t lastDelta;
  std::uint32_t errors[11];  // E0..E10
  std::uint32_t byteCount;
  std::uint8_t lastByte;
};

struct Rar20Decoder {
  std::uint32_t writePos;
  std::uint32_t flushPos;
  RarBitInput in;
  std::uint32_t recentDistances[4];
  std::uint32_t recentIndex;
  std::uint32_t lastDistance;
  std::uint32_t lastLength;
  std::uint8_t previousLengths[rarMaxTableSize];
  bool audioMode;
  std::uint32_t channelCount;
  std::uint32_t currentChannel;
  std::int32_t channelDelta;
  HuffmanTable literalTable;
  HuffmanTable distanceTable;
  HuffmanTable repeatTable;
  HuffmanTable bitLengthTable;
  HuffmanTable audioTables[4];
  AudioChannel channels[4];
  bool windowDirty;  // bytes were written since the window was last zeroed
};

/// The wanted member's output: bytes go to data[delivered..size).
struct RarOutput {
  unsigned char* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t delivered = 0;
};

/// Puts the whole decoder, code tables included, into its start state and
/// zeroes the window (rarWindowSize bytes) unless the caller says it is
/// all zeros already (fresh from calloc).
void resetDecoder(Rar20Decoder* d, unsigned char* window, bool windowIsZero = false);

/// Decodes one member's packed data from source into the window. flags bit
/// 0x10 continues the state of the member decoded before; otherwise history
/// and tables are reset and the member's first table set is read. For the
/// wanted member output receives the bytes (never more than output->size);
/// for other members pass nullptr.
void unpackMember(Rar20Decoder* d, unsigned char* window, std::uint16_t flags,
                  std::uint32_t unpackedSize, RarOutput* output,
                  const RarPackedSource& source);

/// Reads a table set (mode, channel count and code lengths) at the reader's
/// position. Part of unpackMember; exposed for its tests.
void readTables(Rar20Decoder* d);

/// Predicts, emits and learns from one audio byte of the current channel.
std::uint8_t decodeAudioByte(Rar20Decoder* d, std::uint32_t symbol);
