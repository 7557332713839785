// The command line: the option words turned into a RunOptions value
// (core/run_options.h), and the driver's count of run modes.
#pragma once

#include <string>
#include <vector>

#include "core/run_options.h"

/// What the command line said.
struct CommandLine {
  /// The options of the words read; after an unknown word, those before it
  /// (their quiet and logmsgs still decide where the messages go).
  RunOptions options;
  /// False when a word was unknown.
  bool parsed = true;
  /// What the parse has to say, in order, for the driver to log once the
  /// messages have their place ("Option '...' is unknown").
  std::vector<std::string> messages;
};

/// Parses every argument after argv[0]. Stops at the first unknown word;
/// the conflict rules are applied only after a successful parse. A help
/// word ("-h", "--help", "/?") sets helpRequested and ends the parse with
/// success; "--version" sets versionOnly like the version option.
CommandLine parseOptions(int argc, const char* const* argv);

/// The driver's run-mode count: one each for list, messExport, audit,
/// renameFiles, scan and versionOnly, two for optionConflict.
int countRunModes(const RunOptions& options);

/// One line for each word beyond the program's first set ("zip", "report",
/// "fixdat", "dat=") that has no effect in the run mode chosen, naming the word and
/// the mode ("'zip' has no effect with 'list' and is ignored\n"); none when
/// every word given does something. For a command line of exactly one run
/// mode.
std::vector<std::string> idleWordLines(const RunOptions& options);
