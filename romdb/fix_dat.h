// The fixdat "7800Miss.dat": a Logiqx XML DAT of every missing entry, what
// other collection tools take to fetch or check what a collection lacks.
// Staged like the lists; our own DAT reader reads it back as exactly those
// entries.
#pragma once

#include <functional>
#include <string>

#include "core/run_state.h"
#include "romdb/rom_table.h"

/// The file's text: the header naming the table the entries came from, and
/// every entry that is not owned (and not kept out of the Miss list) as a
/// rom of its game, the games in the order the table first names them
/// (a DAT's own order), each name once. Empty when the table does not
/// know every fact a DAT lists.
std::string fixDatText(const RomTable& table, const std::function<bool(int entry)>& keptOut);

/// Writes "7800Miss.dat" (in a run of several DATs, one for each, named
/// "7800Miss (DATABASE NAME).dat"); says why not when the table lists no
/// sizes (the built-in one). A failed write keeps the old file, says so and
/// fails the run.
void writeFixDat(RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut);
