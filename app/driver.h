// The program driver: start-up, the choice between the usage screen, the
// conflict lines and a run, the phases of a run and shut-down.
#pragma once

#include <cstdio>

enum class Branch { Usage, Conflict, Run };

/// Records startDir, the current folder at start.
void recordStartDir();

/// The branch the parse result and the run-mode count call for.
Branch chooseBranch(bool parsed);

/// Two lines: programName ": ... V " programVersion, and a promotional line.
void printBanner(FILE* stream);

/// The banner (on the stream versionOnly selects), the usage text on the
/// error stream, one line read from standard input, and the legend.
void showUsage();

/// Usage branch: the usage screen, then the statistics line.
void runUsageBranch();

/// Conflict branch: the usage screen, then the two conflict lines.
void runConflictBranch();

/// Run branch: banner, information box, programDir, info file, collection,
/// statistics, then the mode's phase.
void runModeBranch();

/// Closes the scan log and the message log and waits until the
/// information box is closed.
void shutDown();
