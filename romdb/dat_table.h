// A DAT file's entries as the table of known images for one run. The caller
// reads the DAT (the romdb folder does not read files of that format) and
// hands over every rom with a size and a CRC, named after its game; from
// then on every list, report, identification and the database use these
// entries in place of the built-in table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dat_rom.h"
#include "core/name_list.h"

/// The largest image data a DAT entry can be matched with: 8 MiB, so that
/// large home-brew cartridges pass while the one image buffer stays small.
/// A file may be this plus the 128-byte A78 header.
constexpr std::size_t datLargestData = std::size_t(8) << 20;
constexpr std::size_t datLargestFile = datLargestData + 128;

/// A game's name as a file name, where that differs from the name as
/// written: few names need one, so only those are stored.
struct DatFileName {
  std::uint32_t game = 0;  ///< index into DatTable::gameNames
  std::string name;
};

struct DatTable {
  std::string databaseBase;  ///< the ownership file's name without ".db"
  NameList gameNames;                  ///< as written in the DAT
  std::vector<DatFileName> fileNames;   ///< by rising game index
  std::vector<DatRom> roms;  ///< in file order
};

/// Makes `table` the table of known images for the rest of the run and
/// builds its index on CRC and size. Call before loadCollection.
void useDatTable(DatTable&& table);

/// True from useDatTable on.
bool datTableActive();

/// The DAT in use (valid while datTableActive()).
const DatTable& datTable();

/// The name of game `game` as a file name.
const char* datGameFileName(std::uint32_t game);

/// Index of the first entry, in file order, with this CRC and size; -1 when
/// none. Only for DAT runs; a hash index, never a linear search.
int findDatEntry(std::uint32_t crc, std::uint64_t size);
