// The `dat=PATH` word's file: a DAT, or a ZIP archive holding one, read and
// handed to romdb as the table of known images for this run.
#pragma once

#include <cstddef>

/// The largest DAT (or DAT member of a ZIP) read; larger ones are refused
/// before any memory is taken for them.
constexpr std::size_t datFileLimit = std::size_t(512) << 20;

/// Reads the DAT at `path` (a ZIP archive: its one member whose name ends in
/// ".dat" or ".xml", in any case) and makes its entries the table in use
/// (useDatTable). False, after one message "Cannot read DAT file PATH: ..."
/// that names the line and the fault where there is one, when it cannot be
/// read; nothing else has happened then.
bool loadDatFile(const char* path);
