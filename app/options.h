// Build constants and the command line.
//
// RunOptions is the program's one record of option flags and values. It is
// filled once by parseOptions (and touched afterwards only by the driver:
// versionOnly for the usage screen, renameFiles in list mode) and read
// everywhere else.
#pragma once

#include <cstddef>

constexpr const char* programName = "Nuvo7800";   // family word "Nuvo" + systemCode
constexpr const char* familyWord = "Nuvo";
constexpr const char* systemCode = "7800";
constexpr const char* systemName = "Atari 7800";
constexpr const char* romWord = "ROMS";
constexpr const char* programVersion = "1.00";

/// Holds "[" + section name + "]" and its terminator.
constexpr std::size_t sectionTagSize = 128;

struct RunOptions {
  bool renameFiles = false;
  bool moveFiles = false;
  bool inPlace = false;
  bool scan = false;
  bool scanNewOnly = false;
  bool scanSubdirs = false;
  bool list = false;
  bool listSubdirs = false;
  bool audit = false;
  bool auditReport1 = false;
  bool auditReport2 = false;
  bool auditReport3 = false;
  bool auditReport4 = false;
  bool auditReport5 = false;
  bool logMessages = false;
  bool quiet = false;
  bool infoDirs = false;
  bool deep = false;
  bool noDatabase = false;
  char separatorChar = ' ';
  bool separatorGiven = false;
  bool noSeparator = false;
  bool forceJoliet = false;
  bool forceXbox = false;
  bool changesLog = false;
  bool changesLogAll = true;
  bool changesReverse = false;
  bool messExport = false;
  bool messWholeNames = false;
  bool versionOnly = false;
  bool collectMode = false;
  char sectionTag[sectionTagSize] = "[A7800]";
  bool optionConflict = false;
  /// "-h", "--help" or "/?": the usage screen, asked for.
  bool helpRequested = false;
};

extern RunOptions runOptions;

/// Parses every argument after argv[0] into runOptions. Returns false as soon
/// as one argument is unknown (after logging it); the conflict rules are
/// applied only after a successful parse. A help word ("-h", "--help",
/// "/?") sets helpRequested and ends the parse with success; "--version"
/// sets versionOnly like the version option.
bool parseOptions(int argc, const char* const* argv);

/// The driver's run-mode count: one each for list, messExport, audit,
/// renameFiles, scan and versionOnly, two for optionConflict.
int countRunModes(const RunOptions& options);
