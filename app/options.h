// The command line: the option words turned into runOptions
// (core/run_options.h), and the driver's count of run modes.
#pragma once

#include "core/run_options.h"

/// Parses every argument after argv[0] into runOptions. Returns false as soon
/// as one argument is unknown (after logging it); the conflict rules are
/// applied only after a successful parse. A help word ("-h", "--help",
/// "/?") sets helpRequested and ends the parse with success; "--version"
/// sets versionOnly like the version option.
bool parseOptions(int argc, const char* const* argv);

/// The driver's run-mode count: one each for list, messExport, audit,
/// renameFiles, scan and versionOnly, two for optionConflict.
int countRunModes(const RunOptions& options);
