// The `dat=PATH` word's file: a DAT, or a ZIP archive holding one, read and
// handed to romdb as the table of known images for this run.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "romdb/dat_table.h"

/// The largest DAT (or DAT member of a ZIP) read; larger ones are refused
/// before any memory is taken for them.
constexpr std::size_t datFileLimit = std::size_t(512) << 20;

/// Reads the DAT at `path` (a ZIP archive: its one member whose name ends in
/// ".dat" or ".xml", in any case) into the table of a DAT run. Null, after
/// one message "Cannot read DAT file PATH: ..." that names the line and the
/// fault where there is one, when it cannot be read; nothing else has
/// happened then.
std::unique_ptr<DatTable> loadDatFile(const char* path);

/// Reads every DAT given, in order, into one table: the DAT's own for one,
/// the DATs' entries in turn for several (romdb/joined_table.h). Null when
/// one cannot be read, or when two have the same header name (they would
/// share one database), after a message; nothing else has happened then.
std::unique_ptr<RomTable> loadDatFiles(const std::vector<const char*>& paths);
