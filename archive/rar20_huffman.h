// Canonical Huffman codes of the RAR 2.0 method: tables built from code
// lengths (0 to 15, 0 = no code) and symbol lookup on a 16-bit look-ahead.
#pragma once

#include <cstdint>

#include "archive/rar20_bits.h"

constexpr std::uint32_t rarMaxSymbols = 298;
// Codes up to this length are looked up in one step by their first bits.
constexpr std::uint32_t rarQuickBits = 10;

struct HuffmanTable {
  std::uint32_t symbolCount;
  // limit[L]: look-ahead values below it begin with a code of length L or
  // less. firstIndex[L]: position in symbols of the first code of length L.
  std::uint32_t limit[16];
  std::uint32_t firstIndex[16];
  // Ordered by code length, then by symbol; positions without a code hold 0.
  std::uint16_t symbols[rarMaxSymbols];
  // By the first rarQuickBits bits of the look-ahead: the code length when
  // it is at most rarQuickBits (else 0), and the symbol. Filled by the same
  // lookup as below, so both ways give the same symbol.
  std::uint8_t quickLength[1u << rarQuickBits];
  std::uint16_t quickSymbol[1u << rarQuickBits];
};

/// Builds a table from count (at most 298) code lengths. Incomplete and
/// over-full length sets give a table too: lookups then stay in range.
void buildHuffmanTable(HuffmanTable* table, const std::uint8_t* lengths, std::uint32_t count);

/// The code length and table index that the 16-bit look-ahead v (lowest
/// bit clear) begins with. An index past the alphabet, possible only with a
/// damaged code, becomes 0.
inline std::uint32_t lookupCode(const HuffmanTable& t, std::uint32_t v, std::uint32_t* index) {
  const std::uint32_t* limit = t.limit;
  std::uint32_t length;
  // Limits never decrease, so the shortest length whose limit lies above v
  // is found by halving the range: at most four comparisons.
  if (v < limit[8]) {
    if (v < limit[4]) {
      if (v < limit[2]) length = v < limit[1] ? 1 : 2;
      else length = v < limit[3] ? 3 : 4;
    } else {
      if (v < limit[6]) length = v < limit[5] ? 5 : 6;
      else length = v < limit[7] ? 7 : 8;
    }
  } else {
    if (v < limit[12]) {
      if (v < limit[10]) length = v < limit[9] ? 9 : 10;
      else length = v < limit[11] ? 11 : 12;
    } else {
      if (v < limit[14]) length = v < limit[13] ? 13 : 14;
      else length = 15;
    }
  }
  std::uint32_t i = t.firstIndex[length] + ((v - limit[length - 1]) >> (16 - length));
  *index = i < t.symbolCount ? i : 0;
  return length;
}

/// Decodes one symbol and consumes its code (1 to 15 bits).
inline std::uint32_t decodeSymbol(RarBitInput* in, const HuffmanTable& t) {
  std::uint32_t v = peek16(*in) & 0xFFFE;
  std::uint32_t quick = v >> (16 - rarQuickBits);
  if (t.quickLength[quick] != 0) {
    skipBits(in, t.quickLength[quick]);
    return t.quickSymbol[quick];
  }
  std::uint32_t index;
  skipBits(in, lookupCode(t, v, &index));
  return t.symbols[index];
}
