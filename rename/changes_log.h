// The changes log "7800Log.txt": one line per known file handed to
// renaming, with its present name and the name it is given.
#pragma once

#include "core/run_state.h"

/// Logs the change of `fileName` to `newBaseName` when changes[-] or
/// changesnew[-] is on (changesnew only when the name changes).
void logChange(const RunState& run, const char* fileName, const char* newBaseName);
