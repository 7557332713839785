// What a tidy run is about to give up, written down before it does. A
// source goes only once its archive is in place; a run killed between the
// two would leave both, and the next run would count the image twice and
// put the source's copy among the duplicates. So each line names the source
// (with the identity it was read with) and the staged archive standing for
// it, before that archive moves: the next run removes a source whose staged
// archive is gone (it went into place), removes a staged archive still
// there (it never did, and the source stays), and then the journal. Kept
// beside the database ("Nuvo7800.db.zips"); a run without a database keeps
// none, and a kill there leaves at most a second copy, never a lost one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/platform.h"

class PlacementJournal {
 public:
  explicit PlacementJournal(const RunState& run) : run_(run) {}
  ~PlacementJournal();
  PlacementJournal(const PlacementJournal&) = delete;
  PlacementJournal& operator=(const PlacementJournal&) = delete;

  /// Before the staged archive moves: the source goes once it is gone.
  void willReplace(const std::string& source, const FileIdentity& identity, const std::string& staged);
  /// Before a staged archive that could not be placed is removed: its
  /// source stays.
  void keeps(const std::string& staged);
  /// Before an archive whose images were all placed is removed.
  void willRemove(const std::string& source, const FileIdentity& identity);
  /// Everything recorded was done: the journal goes.
  void finish();

 private:
  bool open();
  void write(char kind, const std::string& source, const FileIdentity& identity, const std::string& staged);

  const RunState& run_;
  FILE* file_ = nullptr;
  bool unusable_ = false;
};

/// One line of the journal: 'P' a source and the staged archive standing
/// for it, 'K' a staged archive given up (its source stays), 'A' an archive
/// all of whose images were placed.
struct PlacementRecord {
  char kind = 0;
  FileIdentity identity;
  std::string source;
  std::string staged;
};

/// The whole lines of the journal at `path` (a line cut by a kill ends the
/// reading); none when there is no journal.
std::vector<PlacementRecord> readPlacementJournal(const std::string& path);

/// Finishes what an interrupted run left: the archives it was still
/// writing in the rename and duplicates folders (run from the start
/// folder), and what a tidy run recorded, saying what it removed; then the
/// journal goes (there is none without a database).
void finishInterruptedPlacements(const RunState& run);
