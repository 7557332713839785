// The program driver: start-up, the choice between the usage screen, the
// conflict lines and a run, the phases of a run and shut-down. One call of
// runProgram is one whole run; everything it makes lives in that call, so a
// test can make several runs in one process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

/// The program: parses the command line, takes the branch it calls for in
/// the current folder and returns the exit status.
int runProgram(int argc, const char* const* argv);

/// The same for the command line's words, the program's own name first
/// (as programArguments gives them).
int runProgram(const std::vector<std::string>& arguments);

/// Two lines: programName ": ... V " programVersion, and a promotional line.
void printBanner(FILE* stream);

/// The banner (on standard output with `bannerToStdout`, else on
/// `stream`), the usage text on `stream`, one line read from standard
/// input, and the legend.
void showUsage(FILE* stream, bool bannerToStdout);

/// What a help word adds to the usage screen: the words beyond it.
void showMoreWords(FILE* stream);
