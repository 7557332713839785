// Taking back the last run made in the start folder, from its run log
// (rename/run_log.h): files go back where they were, archives the run made
// go, sources it kept in the trash come back, folders it made go if they
// are empty, and the output files and the database are what they were
// before it. Nothing is touched that is not what the run left: a file that
// changed since (size and CRC-32; name, device and inode where the system
// has them) stays, is named, and fails the undo.
#pragma once

#include "core/run_state.h"

/// Undoes the last run of run.folders.start and says what it did; sets
/// run.failed when something could not be put back.
void undoLastRun(RunState& run);
