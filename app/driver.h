// The program driver: start-up, the choice between the usage screen, the
// conflict lines and a run, the phases of a run and shut-down.
#pragma once

#include <cstdio>

enum class Branch { Usage, Conflict, Run };

/// Exit statuses: the run did its job (files skipped with a message
/// included; also the usage screen asked for with a help word), it could
/// not do its job at all, or the command line was not understood.
constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitCommandLine = 2;

/// The line shown after the usage screen when it was asked for by a help
/// word.
constexpr const char* manualPointer = "Every word, file and exit status: man nuvo7800, or README.md\n";

/// Records startDir, the current folder at start.
void recordStartDir();

/// The branch the parse result and the run-mode count call for.
Branch chooseBranch(bool parsed);

/// Two lines: programName ": ... V " programVersion, and a promotional line.
void printBanner(FILE* stream);

/// The banner (on the stream versionOnly selects), the usage text on the
/// error stream, one line read from standard input, and the legend.
void showUsage();

/// Usage branch: the usage screen (after a help word followed by
/// manualPointer), then the statistics line.
void runUsageBranch();

/// Conflict branch: the usage screen, then the two conflict lines.
void runConflictBranch();

/// Run branch: banner, information box, programDir, info file, collection,
/// statistics, then the mode's phase.
void runModeBranch();

/// The exit status for the branch taken: see exitDone and its siblings.
int exitStatus(Branch branch);

/// Closes the scan log and the message log and waits until the
/// information box is closed.
void shutDown();
