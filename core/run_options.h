// The run's options: one record of option flags and values, read
// everywhere. It is filled once by parseOptions (app/options.h) and touched
// afterwards only by the driver (versionOnly for the usage screen,
// renameFiles in list mode) and the state folders (noDatabase when the
// database has no folder).
#pragma once

#include <cstddef>

#include "core/build_constants.h"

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
  /// The path of "dat=PATH" (points into the command line), or null for the
  /// built-in table.
  const char* datPath = nullptr;
};

extern RunOptions runOptions;
