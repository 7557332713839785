// The run's options: one record of option flags and values, filled once by
// parseOptions (app/options.h) and frozen from then on: every layer gets it
// as a const reference. What the driver derives from it (the run mode, the
// list-run flags, whether a database can be kept) lives in values of its
// own (core/run_state.h, app/run_plan.h).
#pragma once

#include <cstddef>
#include <vector>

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
  /// "audit6": the header audit, a walk of the folder and its sub-folders
  /// that judges the A78 header of every image and moves nothing.
  bool auditReport6 = false;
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
  /// The paths of the "dat=PATH" words, in command-line order (each points
  /// into the command line); none for the built-in table.
  std::vector<const char*> datPaths;
  /// "zip": rename, move, inplace and collect runs put every identified
  /// image in place as a TorrentZip archive of its own.
  bool torrentZip = false;
  /// "report": a walking run writes 7800Report.csv, a row per file and
  /// member it looked at.
  bool report = false;
  /// "fixdat": a list run writes 7800Miss.dat, a DAT of what is missing.
  bool fixDat = false;
};
