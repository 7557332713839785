// Logiqx-style XML DATs: any root element, `<game>` or `<machine>` children
// holding `<rom>` elements, and a `<header>` with the DAT's name, description
// and version.
#pragma once

#include <cstddef>

#include "dat/dat_file.h"

/// Reads an XML DAT (as readDat, without detection).
bool readXmlDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error);
