// What must hold in a trial's tree: after the kill, and after a second run
// left to finish (or a clean run).
#pragma once

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "trial_collection.h"

enum class TrialStage { AfterKill, Finished };

/// The database before the run and after a clean full run from the same
/// start.
struct DatabaseStates {
  bool existedBefore = false;
  std::string before;
  bool existsAfterClean = false;
  std::string clean;
};

/// Every problem found, one line each; empty when the tree is sound:
/// - every original file exists exactly once by content, below the work
///   folder;
/// - nothing else exists but the program's lists and logs, its rename and
///   duplicates folders and, after a kill only, the staging files of the
///   Have list and the database;
/// - when finished, no "{Nuvo}" name is left;
/// - the database is absent (only if it was), the old or the clean run's
///   one after a kill, and when finished a whole one that owns at least what
///   the old one did and at most what the clean run's does.
std::vector<std::string> checkTrialTree(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                        const DatabaseStates& database);
