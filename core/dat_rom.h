// One rom of a DAT file, as the DAT reader delivers it and as the table of
// a DAT run keeps it: the same 16 bytes, so the reader's list becomes the
// table's without a copy.
#pragma once

#include <cstdint>

struct DatRom {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t game = 0;  ///< index into the DAT's game names
};
