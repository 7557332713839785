// What must hold after each run of a race trial, whatever the racer did.
#pragma once

#include <string>
#include <vector>

#include "race_collection.h"

struct RaceFindings {
  int filesChecked = 0;
  std::vector<std::string> faults;
};

/// - nothing outside the tree was touched: the outside folder holds its
///   files, unchanged, and nothing else, and neither the run's output nor
///   any file it wrote names them, nor its Have list or database their
///   entries;
/// - no wrong name: a file below the rename or duplicates folder carries the
///   known name (numbered in the duplicates folder) that the CRC of its own
///   data earns in the built-in table; one in the collect folder one of the
///   names of its folder (behind the "_"s that make it free); any other
///   still one of the names of its own folder;
/// - no file lost or doubled: every file of the collection is found exactly
///   once, by its content.
RaceFindings checkRaceRun(const TestTree& tree, const RaceCollection& collection, const RunResult& run);
