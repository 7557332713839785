// Reading a table set: a two-bit header (audio mode, delta coding), the
// channel count in audio mode, 19 four-bit lengths of the code that carries
// the code lengths, then the code lengths themselves, each either added
// (modulo 16) to the previous set's length or given by a run code.
#include <cstring>

#include "archive/rar20_decoder.h"

namespace {

// Fills lengths[0 .. size) from the stream. Runs stop at the table size, so
// no count read from the stream can reach past the array.
void readCodeLengths(Rar20Decoder* d, std::uint8_t* lengths, std::uint32_t size) {
  RarBitInput* in = &d->in;
  std::uint32_t i = 0;
  while (i < size) {
    if (in->pos > rarRefillLengths) refillInput(in);
    std::uint32_t c = decodeSymbol(in, d->bitLengthTable);
    if (c < 16) {
      lengths[i] = static_cast<std::uint8_t>((c + d->previousLengths[i]) & 15);
      ++i;
      continue;
    }
    std::uint32_t run;
    std::uint8_t value = 0;
    if (c == 16) {
      run = getBits(in, 2) + 3;
      value = i > 0 ? lengths[i - 1] : 0;  // nothing to repeat at the start
    } else if (c == 17) {
      run = getBits(in, 3) + 3;
    } else {
      run = getBits(in, 7) + 11;
    }
    for (; run > 0 && i < size; --run) lengths[i++] = value;
  }
}

}  // namespace

void readTables(Rar20Decoder* d) {
  RarBitInput* in = &d->in;
  if (in->pos > rarRefillTables) refillInput(in);
  std::uint32_t header = peek16(*in);
  d->audioMode = (header & 0x8000) != 0;
  if ((header & 0x4000) == 0) std::memset(d->previousLengths, 0, sizeof d->previousLengths);
  skipBits(in, 2);

  std::uint32_t tableSize = rarLzTableSize;
  if (d->audioMode) {
    d->channelCount = ((header >> 12) & 3) + 1;
    if (d->currentChannel >= d->channelCount) d->currentChannel = 0;
    skipBits(in, 2);
    tableSize = 257 * d->channelCount;
  }

  std::uint8_t bitLengths[19];
  for (std::uint8_t& length : bitLengths) {
    length = static_cast<std::uint8_t>(peek16(*in) >> 12);
    skipBits(in, 4);
  }
  buildHuffmanTable(&d->bitLengthTable, bitLengths, 19);

  // Positions past this set's size become 0, so a later delta-coded set
  // that reaches them starts from a defined base.
  std::uint8_t lengths[rarMaxTableSize] = {};
  readCodeLengths(d, lengths, tableSize);

  if (d->audioMode) {
    for (std::uint32_t k = 0; k < d->channelCount; ++k)
      buildHuffmanTable(&d->audioTables[k], lengths + 257 * k, 257);
  } else {
    buildHuffmanTable(&d->literalTable, lengths, 298);
    buildHuffmanTable(&d->distanceTable, lengths + 298, 48);
    buildHuffmanTable(&d->repeatTable, lengths + 346, 28);
  }
  std::memcpy(d->previousLengths, lengths, sizeof lengths);
}
