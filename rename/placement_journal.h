// What a tidy run is about to give up, written down before it does. A
// source goes only once its archive is in place, whole and durable; a run
// killed between the two would leave both, and the next run would count the
// image twice and put the source's copy among the duplicates. So each
// placement is a line before its staged archive moves (the source, the
// staged archive, the target, and the archive's size and CRC-32) and a line
// after (where it went). The next run decides from the targets alone: a
// source goes only when every archive made of it holds, where it went,
// exactly the bytes recorded; a staged archive still there was never placed
// (it goes, and its source stays). A staged archive that is gone proves
// nothing: another run may have cleared it.
//
// Kept in the state folder ("Nuvo7800.db.zips"), with or without a
// database: only a run that has no state folder at all keeps none, and a
// kill there leaves at most a second copy, never a lost one. One run at a
// time holds the state folder (see the driver's lock), so the journal is
// that run's alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/platform.h"

/// A staged archive on its way into place, and what it must hold there.
struct StagedArchive {
  std::string staged;
  std::string target;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

class PlacementJournal {
 public:
  explicit PlacementJournal(const RunState& run) : run_(run) {}
  ~PlacementJournal();
  PlacementJournal(const PlacementJournal&) = delete;
  PlacementJournal& operator=(const PlacementJournal&) = delete;

  /// Before the staged archive moves: the image of `source` goes to the
  /// archive's target. `sourceGoes`: the source goes once it holds there
  /// (and every other archive made of it holds too).
  void willPlace(const std::string& source, const FileIdentity& identity, bool sourceGoes,
                 const StagedArchive& archive);
  /// Before each name the staged archive is tried under (the target, a
  /// numbered or a parked name): a run killed between a move and its 'T'
  /// line still finds the archive where it went.
  void tries(const StagedArchive& archive, const std::string& path);
  /// After it moved, to `path` (the target, a numbered or a parked name):
  /// true when the file there holds exactly the archive. Its folder is
  /// made durable by the next makePlacementsDurable.
  bool placedAt(const StagedArchive& archive, const std::string& path);
  /// Before a staged archive that could not be placed is removed: its
  /// source stays.
  void keeps(const std::string& staged);
  /// Before an archive whose images were all placed is removed.
  void willRemove(const std::string& source, const FileIdentity& identity);
  /// The folders placed into since the last call: each wants one sync
  /// (makeFoldersDurable, on any thread) before any source may go.
  std::vector<std::string> foldersToSync();
  /// What those syncs came to, one reason each (empty: durable). False,
  /// after a message, when one could not be made durable.
  bool foldersSynced(const std::vector<std::string>& folders, const std::vector<std::string>& reasons);
  /// Everything recorded was done: the journal goes.
  void finish();

 private:
  bool open();
  void write(char kind, const std::string& source, const FileIdentity& identity, const std::string& staged,
             const std::string& target, std::uint64_t size, std::uint32_t crc);

  const RunState& run_;
  FILE* file_ = nullptr;
  bool unusable_ = false;
  std::set<std::string> unsyncedFolders_;
};

/// One line of the journal:
///  'P' a staged archive about to move to `target` for an image of `source`;
///  'R' the same, and `source` goes once it holds (its last image);
///  'C' the staged archive is about to be tried under `target`;
///  'T' the staged archive moved, to `target`;
///  'K' a staged archive given up (its source stays);
///  'A' an archive all of whose images were placed, about to be removed.
struct PlacementRecord {
  char kind = 0;
  FileIdentity identity;
  std::string source;
  std::string staged;
  std::string target;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

/// The whole lines of the journal at `path` (a line cut by a kill ends the
/// reading); none when there is no journal.
std::vector<PlacementRecord> readPlacementJournal(const std::string& path);

/// True when `path` is a file of exactly `size` bytes whose CRC-32 is `crc`.
bool holdsArchive(const std::string& path, std::uint64_t size, std::uint32_t crc);

/// The sources an interrupted run's journal lets go: every archive made of
/// each holds, where it went, what was recorded (staged archives still
/// standing were never placed). By path as journaled, with the identity.
std::vector<PlacementRecord> provenSources(const std::vector<PlacementRecord>& lines);

/// Finishes what an interrupted run left: what a tidy run recorded (its
/// sources proven placed go, its staged archives go, and the journal), and
/// then, for runs that move files, the archives it was still writing in
/// the rename and duplicates folders (run from the start folder). Every run
/// that walks calls it before its walk, which clears staged leftovers too.
void finishInterruptedPlacements(const RunState& run);
