// What must hold in a trial's tree: after the kill, and after a second run
// left to finish (or a clean run).
#pragma once

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "trial_collection.h"
#include "trial_table.h"

enum class TrialStage { AfterKill, Finished };

/// The database before the run and after a clean full run from the same
/// start.
struct DatabaseStates {
  bool existedBefore = false;
  std::string before;
  bool existsAfterClean = false;
  std::string clean;
};

/// What the checks must know of a trial's mode.
struct TrialSetting {
  const TrialTable* table = nullptr;
  bool inPlace = false;
  /// Runs with "zip": each known copy's image, found again inside the
  /// archive the run packs it into (null for other runs).
  const ContentIndex* images = nullptr;
  DatabaseStates database;
};

/// The original a file of the tree is: by its bytes, or with "zip" by the
/// one member of the archive it is; null for none.
const TrialFile* originalOf(const std::string& bytes, const ContentIndex& originals, const TrialSetting& setting);

/// True for the name a file has while a run stages it ("~Nuvo7800-copy-").
bool isStagingName(const std::string& relative);

/// Every problem found, one line each; empty when the tree is sound:
/// - every original file exists exactly once by content, below the work
///   folder (after a kill of a tidy run, a source its journal records as
///   put in place and about to go may stand beside its archive: the next
///   run removes it);
/// - nothing else exists but the program's lists and logs, its rename and
///   duplicates folders and, after a kill only, the staging files of the
///   lists and the database and the database's journal;
/// - when finished, no "{Nuvo}" name is left;
/// - the database is absent (only if it was), the old or the clean run's
///   one after a kill, and when finished a whole one that owns at least what
///   the old one did and at most what the clean run's does;
/// - no ownership record is lost (checkOwnershipRecords).
std::vector<std::string> checkTrialTree(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                        const TrialSetting& setting);

/// After a kill, every known image the run placed (anywhere below the
/// rename and duplicates folders, or in place under its known name) has its
/// record in the database or the journal, both whole: a rename never walks
/// those files again, so a lost record would be ownership lost. When
/// finished, every known image in the tree has its record in the database
/// and the journal is gone.
std::vector<std::string> checkOwnershipRecords(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                               const TrialSetting& setting);
