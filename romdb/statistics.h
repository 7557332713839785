// The summary line over the table in use: how many entries are verified
// dumps, hacks or trainers, and bad dumps or overdumps. It depends on the
// table alone, not on what the user owns.
#pragma once

#include "core/run_options.h"
#include "romdb/rom_table.h"

/// Logs "\nStats: ..." unless messExport is on (the exported list on the
/// console must stay clean).
void printStatistics(const RunOptions& options, const RomTable& table);
