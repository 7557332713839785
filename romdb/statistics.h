// The summary line over the built-in table: how many entries are verified
// dumps, hacks or trainers, and bad dumps or overdumps. It depends on the
// table alone, not on what the user owns.
#pragma once

/// Logs "\nStats: ..." unless messExport is on (the exported list on the
/// console must stay clean).
void printStatistics();
