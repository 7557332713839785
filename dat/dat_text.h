// clrmamepro text DATs: `game ( rom ( ... ) )` blocks and a `clrmamepro`
// header block.
#pragma once

#include <cstddef>

#include "dat/dat_file.h"

/// Reads a clrmamepro text DAT (as readDat, without detection).
bool readTextDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error);
