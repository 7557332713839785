#include "rename/placement.h"

#include <cstring>

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "rename/destination_folders.h"
#include "rename/preview_tree.h"
#include "rename/run_log.h"
#include "rename/target_name.h"

namespace {

// The name behind the last separator of a path.
std::string lastName(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !isPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

}  // namespace

bool Placement::ready() {
  if (setupDone_) return !run_.stopped;
  setupDone_ = true;
  const RunOptions& options = run_.options;
  if (!renames()) return true;
  std::string reason;
  if (!options.inPlace && !createFolder(renDirName, &reason)) {
    // Nothing can be renamed or moved: the run ends here, before it records
    // anything (a read-only collection, say).
    logMessage("Cannot make the rename folder %s: %s ... stopping the run\n", renDirName, reason.c_str());
    run_.failed = true;
    run_.stopped = true;
    return false;
  }
  if (options.inPlace && !folderTakesNewFiles(".", &reason)) {
    // In place, the folder itself must take new names, as the rename
    // folder must above.
    logMessage("Cannot rename in place in %s: %s ... stopping the run\n", run_.folders.start, reason.c_str());
    run_.failed = true;
    run_.stopped = true;
    return false;
  }
  // A preview makes no folder, and does not announce any either.
  if (!options.moveFiles && options.infoDirs && config_.loaded && activePreview() == nullptr) {
    createDestinationFolders(config_, options.quiet);
  }
  return true;
}

Placed Placement::place(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                        RowOutcome* outcome) {
  if (!renames()) return collect(target, file, outcome);
  MovingFile shown = file;
  Placed placed = rename(target, *parkedAs(file, &shown), unparkTo, outcome);
  if (run_.markerOnlyPass) unparkIfUnplaced(file.shownName);
  return placed;
}

// A file this run parked is the file it was before: messages give the name
// it was found under, never the "{Nuvo}" one.
const MovingFile* Placement::parkedAs(const MovingFile& file, MovingFile* shown) const {
  auto parked = parkedFrom_.find(file.shownName);
  if (!run_.markerOnlyPass || parked == parkedFrom_.end()) return &file;
  *shown = file;
  shown->shownName = parked->second.shownName.c_str();
  return shown;
}

void Placement::completeRow(const MovingFile& file, RowOutcome outcome) {
  auto parked = parkedFrom_.find(file.shownName);
  if (!run_.markerOnlyPass || parked == parkedFrom_.end()) {
    record_.complete(file.row, outcome);
    return;
  }
  outcome.moved = false;  // counted when it was parked
  record_.complete(parked->second.row, outcome);
}

// Recorded before the file moves. A move that then fails leaves a record of
// an image that is still where it was, which counts it once more at worst.
// The second walk meets files this run has already recorded.
void Placement::recordOwnership(const std::vector<int>& entries) {
  if (run_.markerOnlyPass || !renames() || run_.options.preview) return;
  for (int owned : entries) journal_.record(owned);
}

void Placement::countPlaced(const std::vector<int>& entries) {
  if (run_.markerOnlyPass || !renames()) return;
  for (int owned : entries) table_.countFound(owned);
}

// A taken name goes to the duplicates folder under the plain known name and
// the file's own extension, numbered while taken.
Placed Placement::moveToDuplicates(const std::string& target, const MovingFile& file, RowOutcome* outcome) {
  const char* fileName = file.shownName;
  logMessage("File %s already exists (Original: %s)\n", target.c_str(), fileName);
  std::string duplicate;
  if (const char* why = names_.duplicate(target, file.entry, file.extension, &duplicate)) {
    reportUnusableName(fileName, why);
    outcome->action = std::string("none: the new name is ") + why;
    return Placed::Stays;
  }
  std::string reason;
  if (!dupesFolderReady_ && !createFolder(dupesDirName, &reason)) {
    return report(fileName, dupesDirName, MoveResult::Failed, reason, outcome);
  }
  dupesFolderReady_ = true;
  MoveResult result = numbered_.move(duplicate, file.path, file.identity, &reason);
  if (result != MoveResult::Moved) return report(fileName, duplicate, result, reason, outcome);
  arrived(numbered_.lastPlaced(), file);
  outcome->action = outcome->placedAt = numbered_.lastPlaced();
  outcome->moved = outcome->duplicate = true;
  return Placed::Duplicate;
}

// In place, a taken name may belong to a file that is about to move away:
// park this one under "{Nuvo}" and let the driver's second walk finish it.
// A parked name that does not fit leaves the file where it is.
MoveResult Placement::parkUnderMarker(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                                      std::string* reason, std::string* parkedAt) {
  char parked[renamePathSize];
  const char* behind = std::strchr(target.c_str(), pathSeparator[0]);
  if (!formatText(parked, sizeof parked, ".%s{Nuvo}%s", pathSeparator, behind ? behind + 1 : target.c_str())) {
    reportUnusableName(file.shownName, "too long");
    return MoveResult::Failed;
  }
  run_.secondPassWanted = true;
  MoveResult result = moveIdentified(file.path, parked, file.identity, reason);
  if (result == MoveResult::Moved) {
    parkedFrom_[parked + std::strlen(pathSeparator) + 1] = Parked{unparkTo, file.shownName, file.row};
    *parkedAt = parked;
    if (activePreview() != nullptr) {
      // The second walk names a parked file after its marked name.
      std::string extension = extensionOf(parked);
      previewParked_.push_back(PreviewParked{parked, target, file.entry, extension, unparkTo});
    }
  }
  return result;
}

void Placement::finishPreviewParking() {
  if (previewParked_.empty()) return;
  std::vector<PreviewParked> parked;
  parked.swap(previewParked_);
  bool wasSecondWalk = run_.markerOnlyPass;
  run_.markerOnlyPass = true;
  for (const PreviewParked& file : parked) {
    std::string name = file.parkedAt.substr(std::strlen(pathSeparator) + 1);
    MovingFile moving{file.parkedAt.c_str(), nullptr, name.c_str(), file.entry, file.extension, RowTicket()};
    RowOutcome outcome;
    place(file.target, moving, file.unparkTo, &outcome);
  }
  run_.markerOnlyPass = wasSecondWalk;
}

void Placement::sync() {
  journal_.sync();
  if (RunLog* log = activeRunLog()) log->sync();
}

// A parked file the second walk could not place (its numbered names ran
// out, or the move failed) goes back to the name it had: a "{Nuvo}" name is
// the run's own and must not stay behind.
void Placement::unparkIfUnplaced(const char* fileName) {
  auto parked = parkedFrom_.find(fileName);
  DirEntry entry;
  PreviewTree* preview = activePreview();
  if (parked == parkedFrom_.end()) return;
  if (preview != nullptr ? !preview->exists(fileName) : !findEntry(fileName, &entry)) return;
  std::string reason;
  moveIdentified(fileName, parked->second.unparkTo.c_str(), nullptr, &reason);
}

// A target this run has filled holds that file for the rest of the run: the
// walk never meets a file it has just placed, and only ever adds files to
// the rename folder. So a later copy is told the name is taken without
// asking the file system.
MoveResult Placement::moveToTarget(const std::string& target, const MovingFile& file, std::string* reason) {
  if (filledTargets_.count(target) != 0) return MoveResult::AlreadyExists;
  MoveResult result = moveIdentified(file.path, target.c_str(), file.identity, reason);
  if (result == MoveResult::Moved) {
    filledTargets_.insert(target);
    arrived(target, file);
  }
  return result;
}

// A file moved onto its own name (in place, already named right) did not
// come from elsewhere.
void Placement::arrived(const std::string& target, const MovingFile& file) {
  if (target != folderPrefix(".") + file.path) arrived_.insert(target);
}

// A staged archive whose very bytes stand at `path` from before this run
// is that archive already placed: a source kept whole (an archive holding
// something else, say) must not add a copy of it at every run.
bool Placement::alreadyStands(const std::string& path, const MovingFile& file, RowOutcome* outcome) const {
  if (file.identity != nullptr || arrived_.count(path) != 0) return false;
  // A preview's staged archive is only bytes in memory.
  const PreviewTree* preview = activePreview();
  if (preview != nullptr ? !preview->holdsSame(file.path, path) : !sameContents(file.path, path)) return false;
  outcome->action = "already in place as " + path;
  outcome->placedAt = path;
  return true;
}

// The same among the numbered duplicates of the target, up to the first
// free name.
bool Placement::alreadyAmongDuplicates(const std::string& target, const MovingFile& file, RowOutcome* outcome) const {
  std::string duplicate;
  if (file.identity != nullptr || names_.duplicate(target, file.entry, file.extension, &duplicate) != nullptr) {
    return false;
  }
  FileFacts facts;
  std::string reason;
  do {
    if (!fileFacts(duplicate.c_str(), &facts, &reason)) return false;
    if (alreadyStands(duplicate, file, outcome)) return true;
  } while (nextNumberedName(&duplicate));
  return false;
}

Placed Placement::rename(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                         RowOutcome* outcome) {
  std::string reason;
  outcome->placedAt = target;
  MoveResult result = moveToTarget(target, file, &reason);
  bool taken = result == MoveResult::AlreadyExists || result == MoveResult::AccessDenied;
  if (taken && (alreadyStands(target, file, outcome) || alreadyAmongDuplicates(target, file, outcome))) {
    return Placed::AlreadyThere;
  }
  if (result == MoveResult::AlreadyExists && run_.options.inPlace && !run_.markerOnlyPass) {
    result = parkUnderMarker(target, file, unparkTo, &reason, &outcome->placedAt);
  }
  if (result == MoveResult::AlreadyExists || result == MoveResult::AccessDenied) {
    return moveToDuplicates(target, file, outcome);
  }
  if (result != MoveResult::Moved) return report(file.shownName, target, result, reason, outcome);
  outcome->action = target;
  outcome->moved = true;
  return Placed::Target;
}

// The collect folder, with up to ten tries, each with one more "_" in
// front of the target's name; a try fails only on a taken name or a
// failed move, and the last one's failure is said.
Placed Placement::collect(const std::string& firstTarget, const MovingFile& file, RowOutcome* outcome) {
  const char* fileName = file.shownName;
  std::string folder = collectFolder();
  if (folder.empty()) {
    logMessage("Cannot move %s: there is no collect folder (no home folder) ... skipping\n", fileName);
    return Placed::Not;
  }
  std::string tried = lastName(firstTarget), target, reason;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (const char* why = composeTarget(folder.c_str(), "", tried, &target)) {
      reportUnusableName(fileName, why);
      return Placed::Not;
    }
    MoveResult result = moveIdentified(file.path, target.c_str(), file.identity, &reason);
    if (result == MoveResult::AlreadyExists && alreadyStands(target, file, outcome)) return Placed::AlreadyThere;
    if (result == MoveResult::Moved) {
      arrived(target, file);
      // Said once, for the name the file took: a taken name is only a try.
      logMessage("Moving [%s] to [%s]\n", fileName, target.c_str());
      outcome->action = outcome->placedAt = target;
      outcome->moved = true;
      return Placed::Target;
    }
    if (result == MoveResult::Changed) return report(fileName, target, result, reason, outcome);
    tried.insert(0, 1, '_');
  }
  // Ten names tried, none taken: the file stays, and the run says so.
  return report(fileName, target, MoveResult::Failed, reason, outcome);
}

// A move that did not happen is never silent: a file that changed since it
// was read is left alone with a word; anything else fails the run.
Placed Placement::report(const char* fileName, const std::string& target, MoveResult result,
                         const std::string& reason, RowOutcome* outcome) {
  if (result == MoveResult::Changed) {
    logMessage("%s changed since it was read: not moved ... skipping\n", fileName);
    outcome->action = "none: changed since it was read";
  } else if (result == MoveResult::Failed) {
    logMessage("Cannot move %s to %s: %s ... skipping\n", fileName, target.c_str(), reason.c_str());
    outcome->action = "none: cannot move to " + target + ": " + reason;
    run_.failed = true;
  } else {
    logMessage("Cannot move %s: no free name left for %s ... skipping\n", fileName, target.c_str());
    outcome->action = "none: no free name left for " + target;
    run_.failed = true;
  }
  return Placed::Not;
}
