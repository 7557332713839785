// The main loop of the RAR 2.0 decompressor: one symbol per step, written
// into the ring window, with pending bytes copied out to the wanted member's
// buffer before the write position can wrap onto them.
#include "archive/rar20_decoder.h"

#include <cstring>

#include "archive/rar20_window.h"

namespace {

// Length slot j has base lengthBase[j] plus lengthBits[j] extra bits. For example, slot 8 gives
// base 8 plus 1 bit, so a long match with that slot is 11 or 12 bytes.
const std::uint8_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const std::uint8_t lengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// The last slot, 47, reaches 983040 + 1 + 65535 = 1048576, exactly the window size, so no distance
// exceeds the ring.
const std::uint32_t distanceBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
const std::uint8_t distanceBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                       5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                       11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                       16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Symbols 261..268 pick j = 0..7. For example, j = 7 gives distances 193..256 with a fixed length
// of 2.
const std::uint8_t shortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const std::uint8_t shortDistanceBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

std::uint32_t extraLength(std::uint32_t distance) {
  // Far matches get longer: one byte is added from distance 8192 and another from 262144.
  return (distance >= 8192 ? 1 : 0) + (distance >= 262144 ? 1 : 0);
}

// One step in LZ mode: a literal, a match or a table read.
void lzStep(Rar20Decoder* d, unsigned char* window, std::int64_t* remaining) {
  RarBitInput* in = &d->in;
  // Literal symbols: below 256 a byte, 256 repeats the last match, 257..260 reuse a recent
  // distance, 261..268 a short match, 269 a new table set, 270..297 a long match.
  std::uint32_t s = decodeSymbol(in, d->literalTable);
  if (s < 256) {
    window[d->writePos] = static_cast<unsigned char>(s);
    d->writePos = (d->writePos + 1) & rarWindowMask;
    *remaining -= 1;
  } else if (s >= 270) {
    std::uint32_t j = s - 270;
    std::uint32_t length = lengthBase[j] + 3 + getBits(in, lengthBits[j]);
    std::uint32_t slot = decodeSymbol(in, d->distanceTable);
    std::uint32_t distance = distanceBase[slot] + 1 + getBits(in, distanceBits[slot]);
    copyMatch(d, window, distance, length + extraLength(distance), remaining);
  } else if (s == 269) {
    readTables(d);
  } else if (s == 256) {
    copyMatch(d, window, d->lastDistance, d->lastLength, remaining);
  } else if (s < 261) {
    // recentIndex points at the next free slot, so s = 257 takes the newest stored distance and s
    // = 260 the oldest of the four.
    std::uint32_t distance = d->recentDistances[(d->recentIndex - (s - 256)) & 3];
    std::uint32_t r = decodeSymbol(in, d->repeatTable);
    std::uint32_t length = lengthBase[r] + 2 + getBits(in, lengthBits[r]);
    if (distance >= 257) length += 1;
    copyMatch(d, window, distance, length + extraLength(distance), remaining);
  } else {
    std::uint32_t j = s - 261;
    std::uint32_t distance = shortDistanceBase[j] + 1 + getBits(in, shortDistanceBits[j]);
    copyMatch(d, window, distance, 2, remaining);
  }
}

void audioStep(Rar20Decoder* d, unsigned char* window, std::int64_t* remaining) {
  // Each channel has its own table, where 0..255 are byte deltas for decodeAudioByte and 256
  // announces a new table set.
  std::uint32_t s = decodeSymbol(&d->in, d->audioTables[d->currentChannel]);
  if (s == 256) {
    readTables(d);
    return;
  }
  window[d->writePos] = decodeAudioByte(d, s);
  d->writePos = (d->writePos + 1) & rarWindowMask;
  // Bytes interleave over the channels in turn.
  if (++d->currentChannel == d->channelCount) d->currentChannel = 0;
  *remaining -= 1;
}

void decodeLoop(Rar20Decoder* d, unsigned char* window, RarOutput* out, std::int64_t remaining) {
  RarBitInput* in = &d->in;
  // remaining starts at size - 1, so at least size bytes are decoded. A final match may run past
  // that count.
  while (remaining >= 0) {
    // checkPos drops to validEnd once the source is done, so the exhaustion test runs without a
    // per-bit check.
    if (in->pos > in->checkPos) {
      if (in->pos > rarRefillMain) refillInput(in);
      if (inputExhausted(*in)) return;  // packed data used up: short output
    }
    // The first term is how far the write position trails the oldest unflushed byte around the
    // ring. Below the margin, the next match could overwrite pending bytes. Equal positions mean
    // nothing is pending.
    if (((d->flushPos - d->writePos) & rarWindowMask) < rarFlushMargin && d->flushPos != d->writePos) {
      if (!flushWindow(d, window, out)) return;
    }
    if (d->audioMode) audioStep(d, window, &remaining);
    else lzStep(d, window, &remaining);
  }
}

// A table change at the very end of a member belongs to the next member of
// a solid stream: pick it up now, while its bytes are still in the buffer.
void readTrailingTables(Rar20Decoder* d) {
  RarBitInput* in = &d->in;
  if (in->pos > rarRefillMain) refillInput(in);
  // Fewer than 5 real bytes left means no full table-change symbol can follow.
  if (in->validEnd < in->pos + 5) return;
  if (d->audioMode) {
    if (decodeSymbol(in, d->audioTables[d->currentChannel]) == 256) readTables(d);
  } else {
    if (decodeSymbol(in, d->literalTable) == 269) readTables(d);
  }
}

// Code tables and the mode survive here; only the history is cleared.
void resetHistory(Rar20Decoder* d, unsigned char* window) {
  d->currentChannel = 0;
  d->channelDelta = 0;
  std::memset(d->channels, 0, sizeof d->channels);
  std::memset(d->recentDistances, 0, sizeof d->recentDistances);
  std::memset(d->previousLengths, 0, sizeof d->previousLengths);
  d->recentIndex = 0;
  d->lastDistance = 0;
  d->lastLength = 0;
  d->writePos = 0;
  d->flushPos = 0;
  // Distances that reach before the start of the output read zeros.
  if (d->windowDirty) std::memset(window, 0, rarWindowSize);
  d->windowDirty = false;
}

}  // namespace

void resetDecoder(Rar20Decoder* d, unsigned char* window, bool windowIsZero) {
  // Zeroing everything also empties every code table, so a symbol decoded before readTables yields
  // symbol 0.
  std::memset(d, 0, sizeof *d);
  d->channelCount = 1;
  d->windowDirty = !windowIsZero;
  resetHistory(d, window);
}

void unpackMember(Rar20Decoder* d, unsigned char* window, std::uint16_t flags,
                  std::uint32_t unpackedSize, RarOutput* output,
                  const RarPackedSource& source) {
  bool continues = (flags & rarSolidFlag) != 0;
  if (!continues) resetHistory(d, window);
  // From this point the window holds this member's bytes.
  d->windowDirty = true;
  fillInput(&d->in, source);
  if (!continues) readTables(d);
  // A size of 0 gives -1, so the loop never runs, though the tables are still read.
  decodeLoop(d, window, output, static_cast<std::int64_t>(unpackedSize) - 1);
  readTrailingTables(d);
  // Delivers whatever the loop wrote since its last flush.
  flushWindow(d, window, output);
}
