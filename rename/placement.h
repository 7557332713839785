// Putting a file in place: the one object every mode that moves files
// places through (rename, move, inplace and collect, with and without
// "zip"), so that the rules are written once. A found file, or an archive a
// tidy run staged for its image, goes to its target; a target this run
// filled is taken for the rest of the run; in place, a taken name parks the
// file under a "{Nuvo}" name for the second walk; otherwise a taken name
// sends it to the duplicates folder with numbered names; a collect run
// tries its folder with one more "_" in front of the name each time. A move
// that did not happen is always said. No move ever replaces a file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "info/info_file.h"
#include "rename/file_moves.h"
#include "rename/placement_names.h"
#include "romdb/ownership_journal.h"
#include "romdb/rom_table.h"
#include "scan/file_record.h"

/// A file on its way into place: the found file itself, or an archive a
/// tidy run staged for its image.
struct MovingFile {
  /// The file that moves.
  const char* path;
  /// Checked before it moves (null: a staged file of the run's own).
  const FileIdentity* identity;
  /// The found file's name, as messages give it.
  const char* shownName;
  /// The entry it is named after (-1 for an unknown image, collect runs).
  int entry;
  /// The extension its numbered duplicates take.
  std::string extension;
  /// Its row in the record.
  RowTicket row;
};

/// What became of a file: put under its target (or the duplicates'), not
/// needed there because the very same file already stands at its target or
/// among its duplicates (a staged archive only: it is not placed again),
/// left where it is because its new name cannot be used (it still counts
/// as found), or not placed at all (a failure, or a file that changed since
/// it was read: it does not count).
enum class Placed { Target, Duplicate, AlreadyThere, Stays, Not };

class Placement {
 public:
  Placement(RunState& run, RomTable& table, const InfoConfig& config, FileRecord& record)
      : run_(run), table_(table), config_(config), record_(record), names_(run, table, config), journal_(run, table) {}

  const PlacementNames& names() const { return names_; }

  /// Runs once, at the first known image of the run: makes the rename
  /// folder (and the pattern folders). False when nothing can be placed.
  bool ready();

  /// Puts `file` at `target` under the run's rules, with the row's outcome.
  /// A file parked in place that the second walk cannot place goes back to
  /// `unparkTo`.
  Placed place(const std::string& target, const MovingFile& file, const std::string& unparkTo, RowOutcome* outcome);

  /// Fills in the row of a file handed to place(): for a file this run
  /// parked, the row the first walk gave it, which then names where it
  /// went in the end (the second walk's rows are not kept).
  void completeRow(const MovingFile& file, RowOutcome outcome);

  /// Records what the image is, before its file moves: a run killed just
  /// after the move must not have placed an image it owns nowhere.
  void recordOwnership(const std::vector<int>& entries);
  /// Counts the image as found once its file was placed.
  void countPlaced(const std::vector<int>& entries);
  /// Makes the recorded ownership durable (at each folder's end), and the
  /// run log with it.
  void sync();

  /// A preview parks no file for real, so the second walk finds none: the
  /// files it would have parked are placed here instead, as that walk
  /// would place them.
  void finishPreviewParking();

 private:
  bool renames() const { return !run_.options.collectMode; }
  Placed moveToDuplicates(const std::string& target, const MovingFile& file, RowOutcome* outcome);
  MoveResult parkUnderMarker(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                             std::string* reason, std::string* parkedAt);
  void unparkIfUnplaced(const char* fileName);
  MoveResult moveToTarget(const std::string& target, const MovingFile& file, std::string* reason);
  const MovingFile* parkedAs(const MovingFile& file, MovingFile* shown) const;
  Placed rename(const std::string& target, const MovingFile& file, const std::string& unparkTo, RowOutcome* outcome);
  Placed collect(const std::string& target, const MovingFile& file, RowOutcome* outcome);
  bool alreadyStands(const std::string& path, const MovingFile& file, RowOutcome* outcome) const;
  bool alreadyAmongDuplicates(const std::string& target, const MovingFile& file, RowOutcome* outcome) const;
  void arrived(const std::string& target, const MovingFile& file);
  Placed report(const char* fileName, const std::string& target, MoveResult result, const std::string& reason,
                RowOutcome* outcome);

  RunState& run_;
  RomTable& table_;
  const InfoConfig& config_;
  FileRecord& record_;
  PlacementNames names_;
  bool setupDone_ = false;
  // Made (or found) once per run: rename runs stay in the start folder.
  bool dupesFolderReady_ = false;
  // The targets this run has moved a file to (or found a file already under).
  std::set<std::string> filledTargets_;
  // The targets a file came to from elsewhere in this run: a copy found
  // there is one more copy of this run, never one placed before.
  std::set<std::string> arrived_;
  // The files this run parked under "{Nuvo}" names, by that name: the name
  // each goes back to when it cannot be placed, the name messages give it
  // and its row.
  struct Parked {
    std::string unparkTo;
    std::string shownName;
    RowTicket row;
  };
  std::map<std::string, Parked> parkedFrom_;
  // A preview's parked files, in the order parked: where each was parked
  // and what the second walk would place it as.
  struct PreviewParked {
    std::string parkedAt;
    std::string target;
    int entry = -1;
    std::string extension;
    std::string unparkTo;
  };
  std::vector<PreviewParked> previewParked_;
  NumberedMoves numbered_;
  // What this run owns, recorded as each image is placed.
  OwnershipJournal journal_;
};
