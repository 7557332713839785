/*
 * Builds a canonical Huffman table in three passes: counting codes per length, turning those
 * counts into cumulative limits over the 16-bit look-ahead with the first symbol index of each
 * length, then sorting symbols by length. The quick table is then filled by running lookupCode on
 * each 10-bit prefix.
 */
#include "archive/rar20_huffman.h"

#include <cstring>

void buildHuffmanTable(HuffmanTable* table, const std::uint8_t* lengths, std::uint32_t count) {
  if (count > rarMaxSymbols) count = rarMaxSymbols;
  std::uint32_t counts[16] = {};
  for (std::uint32_t i = 0; i < count; ++i) ++counts[lengths[i] & 15];
  counts[0] = 0;

  table->limit[0] = 0;
  table->firstIndex[0] = 0;
  std::uint32_t sum = 0;
  for (std::uint32_t length = 1; length < 16; ++length) {
    // A code of length L covers 2^(16-L) look-ahead values. For lengths {2,1,3,3}, limit[1]=32768,
    // limit[2]=49152 and limit[3]=65536, capped to 65535.
    sum += counts[length] << (16 - length);
    table->limit[length] = sum < 65535 ? sum : 65535;
    table->firstIndex[length] = table->firstIndex[length - 1] + counts[length - 1];
  }

  std::uint32_t next[16];
  std::memcpy(next, table->firstIndex, sizeof next);
  std::memset(table->symbols, 0, sizeof table->symbols);
  for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
    std::uint32_t length = lengths[symbol] & 15;
    if (length != 0) table->symbols[next[length]++] = static_cast<std::uint16_t>(symbol);
  }
  table->symbolCount = count;

  for (std::uint32_t q = 0; q < (1u << rarQuickBits); ++q) {
    std::uint32_t index;
    std::uint32_t length = lookupCode(*table, q << (16 - rarQuickBits), &index);
    // Short codes fill whole runs of q; longer ones need the full look-ahead.
    table->quickLength[q] = static_cast<std::uint8_t>(length <= rarQuickBits ? length : 0);
    table->quickSymbol[q] = table->symbols[index];
  }
}
