// Logiqx-style XML DATs: any root element, `<game>` or `<machine>` children
// holding `<rom>` elements, and a `<header>` with the DAT's name, description
// and version.
#pragma once

#include <cstddef>

#include "dat/dat_file.h"

/// Reads an XML DAT (as readDat, without detection). A large one is read in
/// two halves, the second beside the first when `beside` is given.
bool readXmlDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error,
                WorkBeside* beside = nullptr);

/// DATs from this size on are read in two halves.
constexpr std::size_t xmlHalvesFrom = std::size_t(1) << 20;

/// Reads an XML DAT in two parts split at `split`, one after the other, or
/// whole when `split` is 0. Whatever the split, the result is that of the
/// whole reading: tests and the fuzz target compare the two.
bool readXmlDatSplitAt(const unsigned char* data, std::size_t length, std::size_t split, DatFile* dat,
                       DatError* error);
