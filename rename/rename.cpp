#include "rename/rename.h"

#include <cstring>

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "info/pattern_match.h"
#include "rename/changes_log.h"
#include "rename/destination_folders.h"
#include "rename/name_options.h"

// Runs once, at the first known image of the run. False when the rename
// folder cannot be made.
bool RenameStep::prepareOnce() {
  if (setupDone_) return !run_.stopped;
  setupDone_ = true;
  const RunOptions& options = run_.options;
  std::string reason;
  if (!options.inPlace && !createFolder(renDirName, &reason)) {
    // Nothing can be renamed or moved: the run ends here, before it records
    // anything (a read-only collection, say).
    logMessage("Cannot make the rename folder %s: %s ... stopping the run\n", renDirName, reason.c_str());
    run_.failed = true;
    run_.stopped = true;
    return false;
  }
  if (!options.moveFiles && options.infoDirs && config_.loaded) createDestinationFolders(config_, options.quiet);
  return true;
}

std::string RenameStep::chooseExtension(const IdentifiedImage& image, int pattern) const {
  if (image.source.fromContainer()) return image.source.extension;
  const char* patternExtension = config_.record(pattern).extension;
  if (pattern >= 0 && patternExtension[0] != '\0') return std::string(".") + patternExtension;
  return lowerCopy(extensionOf(image.source.fileName));
}

// The new name without folder or extension: the transformed known name,
// or the file's own (move). *pattern gets the pattern the entry matches.
std::string RenameStep::newBaseName(const IdentifiedImage& image, int* pattern) const {
  const RunOptions& options = run_.options;
  *pattern = (options.infoDirs && config_.loaded && !options.moveFiles) ? matchPattern(config_, table_, image.entry)
                                                                         : -1;
  if (options.moveFiles) return std::string();
  char name[nameBufferSize];
  // A DAT's names may be longer than any built-in one: never cut, like paths.
  if (!copyText(name, sizeof name, table_.displayName(image.entry))) return std::string();
  return applyNameOptions(name, options);
}

// The target: "." or the rename folder, then the file's own name (move) or
// the pattern folder, the transformed known name and the extension. Null
// when it can be used, else why not.
const char* RenameStep::composeTarget(const IdentifiedImage& image, std::string* target) const {
  const RunOptions& options = run_.options;
  std::string folder = folderPrefix(options.inPlace ? "." : renDirName);
  if (options.moveFiles) return ::composeTarget(folder.c_str(), "", image.source.fileName, target);
  int pattern = -1;
  std::string name = newBaseName(image, &pattern);
  if (name.empty()) return "too long";
  return ::composeTarget(folder.c_str(), config_.record(pattern).folder, name + chooseExtension(image, pattern),
                         target);
}

// The duplicates folder, then the file's own name (move) or the plain known
// name, with the extension of what moves. Null when it can be used.
const char* RenameStep::composeDuplicate(const MovingFile& file, std::string* duplicate) const {
  std::string folder = folderPrefix(dupesDirName);
  if (run_.options.moveFiles) {
    std::string own = file.shownName;
    if (run_.options.torrentZip) own = ownStem(file.shownName) + file.extension;
    return ::composeTarget(folder.c_str(), "", own, duplicate);
  }
  std::string name = std::string(table_.displayName(file.entry)) + file.extension;
  return ::composeTarget(folder.c_str(), "", name, duplicate);
}

// A taken name goes to the duplicates folder under the plain known name and
// the file's own extension, numbered while taken.
RenameStep::Placement RenameStep::moveToDuplicates(const std::string& target, const MovingFile& file,
                                                   RowOutcome* outcome) {
  const char* fileName = file.shownName;
  logMessage("File %s already exists (Original: %s)\n", target.c_str(), fileName);
  std::string duplicate;
  if (const char* why = composeDuplicate(file, &duplicate)) {
    reportUnusableName(fileName, why);
    outcome->action = std::string("none: the new name is ") + why;
    return Placement::Stays;
  }
  std::string reason;
  if (!dupesFolderReady_ && !createFolder(dupesDirName, &reason)) {
    return report(fileName, dupesDirName, MoveResult::Failed, reason, outcome);
  }
  dupesFolderReady_ = true;
  MoveResult result = numbered_.move(duplicate, file.path, file.identity, &reason);
  if (result != MoveResult::Moved) return report(fileName, duplicate, result, reason, outcome);
  outcome->action = outcome->placedAt = numbered_.lastPlaced();
  outcome->moved = outcome->duplicate = true;
  return Placement::Duplicate;
}

// In place, a taken name may belong to a file that is about to move away:
// park this one under "{Nuvo}" and let the driver's second walk finish it.
// A parked name that does not fit leaves the file where it is.
MoveResult RenameStep::parkUnderMarker(const std::string& target, const MovingFile& file,
                                       const std::string& unparkTo, std::string* reason, std::string* parkedAt) {
  char parked[renamePathSize];
  const char* behind = std::strchr(target.c_str(), pathSeparator[0]);
  if (!formatText(parked, sizeof parked, ".%s{Nuvo}%s", pathSeparator, behind ? behind + 1 : target.c_str())) {
    reportUnusableName(file.shownName, "too long");
    return MoveResult::Failed;
  }
  run_.secondPassWanted = true;
  MoveResult result = moveIdentified(file.path, parked, file.identity, reason);
  if (result == MoveResult::Moved) parkedFrom_[parked + std::strlen(pathSeparator) + 1] = unparkTo;
  if (result == MoveResult::Moved) *parkedAt = parked;
  return result;
}

// A parked file the second walk could not place (its numbered names ran
// out, or the move failed) goes back to the name it had: a "{Nuvo}" name is
// the run's own and must not stay behind.
void RenameStep::unparkIfUnplaced(const char* fileName) {
  auto parked = parkedFrom_.find(fileName);
  DirEntry entry;
  if (parked == parkedFrom_.end() || !findEntry(fileName, &entry)) return;
  moveFile(fileName, parked->second.c_str());
}

// A target this run has filled holds that file for the rest of the run: the
// walk never meets a file it has just placed, and only ever adds files to
// the rename folder. So a later copy is told the name is taken without
// asking the file system.
MoveResult RenameStep::moveToTarget(const std::string& target, const MovingFile& file, std::string* reason) {
  if (filledTargets_.count(target) != 0) return MoveResult::AlreadyExists;
  MoveResult result = moveIdentified(file.path, target.c_str(), file.identity, reason);
  if (result == MoveResult::Moved) filledTargets_.insert(target);
  return result;
}

RenameStep::Placement RenameStep::placeFile(const std::string& target, const MovingFile& file,
                                            const std::string& unparkTo, RowOutcome* outcome) {
  std::string reason;
  outcome->placedAt = target;
  MoveResult result = moveToTarget(target, file, &reason);
  if (result == MoveResult::AlreadyExists && run_.options.inPlace && !run_.markerOnlyPass) {
    result = parkUnderMarker(target, file, unparkTo, &reason, &outcome->placedAt);
  }
  if (result == MoveResult::AlreadyExists || result == MoveResult::AccessDenied) {
    return moveToDuplicates(target, file, outcome);
  }
  if (result != MoveResult::Moved) return report(file.shownName, target, result, reason, outcome);
  outcome->action = target;
  outcome->moved = true;
  return Placement::Placed;
}

// A move that did not happen is never silent: a file that changed since it
// was read is left alone with a word; anything else fails the run.
RenameStep::Placement RenameStep::report(const char* fileName, const std::string& target, MoveResult result,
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
  return Placement::NotPlaced;
}

// Recorded before the file moves: a run killed just after the move must
// not have placed an image it owns nowhere. A move that then fails leaves a
// record of an image that is still where it was, which counts it once more
// at worst. The second walk meets files this run has already recorded.
void RenameStep::recordOwnership(const IdentifiedImage& image) {
  if (run_.markerOnlyPass) return;
  for (int owned : image.entries) journal_.record(owned);
}

void RenameStep::countPlaced(const std::vector<int>& entries) {
  if (run_.markerOnlyPass) return;
  for (int owned : entries) table_.countFound(owned);
}

void RenameStep::folderDone() {
  zips_.finishAll();
  journal_.sync();
}

void RenameStep::take(const IdentifiedImage& image) {
  if (run_.options.torrentZip) {
    takeForArchive(image);
    return;
  }
  int entry = image.entry;
  if (entry < 0 || !prepareOnce()) return;
  const char* fileName = image.source.fileName;
  logChange(run_, fileName, table_.displayName(entry));
  recordOwnership(image);
  std::string target;
  Placement placement = Placement::Stays;
  RowOutcome outcome;
  if (const char* why = composeTarget(image, &target)) {
    reportUnusableName(fileName, why);
    outcome.action = std::string("none: the new name is ") + why;
  } else {
    MovingFile file{fileName, image.source.identity, fileName, entry, extensionOf(fileName)};
    placement = placeFile(target, file, fileName, &outcome);
  }
  record_.complete(record_.ticket(), outcome);
  if (run_.markerOnlyPass) {
    unparkIfUnplaced(fileName);
  } else if (placement != Placement::NotPlaced) {
    countPlaced(image.entries);
  }
}

void ListStep::take(const IdentifiedImage& image) {
  int entry = image.entry;
  if (entry < 0) return;
  logChange(run_, image.source.fileName, table_.displayName(entry));
  // A second copy in one run is a duplicate.
  if (table_.runCount(entry) > 0) record_.status(FileStatus::Duplicate);
  for (int owned : image.entries) table_.countFound(owned);
}
