// A DAT as read turned into the contents of a DAT run's table: each rom's
// name as a file name, the games' names as the text outputs show them, the
// name of the DAT's own database and the extensions its roms have.
#pragma once

#include <string>

#include "dat/dat_file.h"
#include "romdb/dat_table.h"

/// The table's contents. Each rom is known by its own name without its
/// extension (the game's name where the rom has none), made safe as a file
/// name; control characters in games' names are shown as "_". The database
/// is named after the DAT's header (its file's name when it has none), so
/// that a newer DAT of the same set finds the same file; a name that had to
/// be made safe, or cut, gets the CRC-32 of the name as written, so that two
/// different names never share a file.
DatContents datContentsFrom(DatFile&& dat, const std::string& fileName);

/// The extension of a rom's name: from its last dot, not its first byte,
/// when one to five letters or digits follow it (a dot inside a name such
/// as "Game (v1.2)" is no extension); empty otherwise.
std::string romNameExtension(std::string_view name);
