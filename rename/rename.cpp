#include "rename/rename.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/file_names.h"
#include "core/log.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/info_file.h"
#include "info/pattern_match.h"
#include "platform/platform.h"
#include "rename/changes_log.h"
#include "rename/destination_folders.h"
#include "rename/name_options.h"
#include "romdb/known_roms.h"

namespace {

bool renameSetupDone = false;
// Made (or found) once per run: rename runs stay in the start folder.
bool dupesFolderReady = false;
// The targets this run has moved a file to (or found a file already under).
std::set<std::string> filledTargets;
// The files this run parked under "{Nuvo}" names, by that name, with the
// name each had before.
std::map<std::string, std::string> parkedFrom;

// Runs once, at the first known image of the run. False when the rename
// folder cannot be made.
bool prepareOnce() {
  if (renameSetupDone) return true;
  renameSetupDone = true;
  if (!runOptions.inPlace && !createFolder(renDirName())) {
    runFailed = true;  // nothing can be renamed or moved
    return false;
  }
  if (!runOptions.moveFiles && runOptions.infoDirs && infoLoaded) createDestinationFolders();
  return true;
}

const char* chooseExtension(const IdentifiedImage& image, int pattern) {
  static char extension[infoExtensionSize + 2];
  if (image.fromContainer) return image.containerExtension;
  if (pattern >= 0 && infoPatterns[pattern].extension[0] != '\0') {
    formatText(extension, sizeof extension, ".%s", infoPatterns[pattern].extension);
    return extension;
  }
  return lowerCopy(extensionOf(image.fileName));
}

// The target: "." or the rename folder, then the file's own name (move) or
// the pattern folder, the transformed known name and the extension. False
// when it does not fit.
bool composeTarget(char* target, const IdentifiedImage& image, int entry) {
  formatText(target, renamePathSize, "%s%s", runOptions.inPlace ? "." : renDirName(), pathSeparator);
  if (runOptions.moveFiles) return appendText(target, renamePathSize, image.fileName);
  int pattern = (runOptions.infoDirs && infoLoaded) ? matchPattern(entry) : -1;
  if (pattern >= 0) appendText(target, renamePathSize, infoPatterns[pattern].folder);
  char name[nameBufferSize];
  // A DAT's names may be longer than any built-in one: never cut, like paths.
  if (!copyText(name, sizeof name, displayName(entry))) return false;
  bool fits = appendText(target, renamePathSize, applyNameOptions(name));
  return appendText(target, renamePathSize, chooseExtension(image, pattern)) && fits;
}

// The duplicates folder, then the file's own name (move) or the plain known
// name and the file's own extension. False when it does not fit.
bool composeDuplicate(char* duplicate, const char* fileName, int entry) {
  const char* folder = dupesDirName();
  if (runOptions.moveFiles) return formatText(duplicate, renamePathSize, "%s%s%s", folder, pathSeparator, fileName);
  return formatText(duplicate, renamePathSize, "%s%s%s%s", folder, pathSeparator, displayName(entry),
                    extensionOf(fileName));
}

// A taken name goes to the duplicates folder under the plain known name and
// the file's own extension, numbered while taken. False when that folder
// cannot be made.
bool moveToDuplicates(const char* target, const char* fileName, int entry) {
  logMessage("File %s already exists (Original: %s)\n", target, fileName);
  char duplicate[renamePathSize];
  if (!composeDuplicate(duplicate, fileName, entry)) {
    reportNameTooLong(fileName);
    return true;
  }
  if (!dupesFolderReady && !createFolder(dupesDirName())) return false;
  dupesFolderReady = true;
  moveNumbered(duplicate, fileName);
  return true;
}

// In place, a taken name may belong to a file that is about to move away:
// park this one under "{Nuvo}" and let the driver's second walk finish it.
// A parked name that does not fit leaves the file where it is.
MoveResult parkUnderMarker(const char* target, const char* fileName) {
  char parked[renamePathSize];
  const char* behind = std::strchr(target, pathSeparator[0]);
  if (!formatText(parked, sizeof parked, ".%s{Nuvo}%s", pathSeparator, behind ? behind + 1 : target)) {
    reportNameTooLong(fileName);
    return MoveResult::Failed;
  }
  secondPassWanted = true;
  MoveResult result = moveFile(fileName, parked);
  if (result == MoveResult::Moved) parkedFrom[parked + std::strlen(pathSeparator) + 1] = fileName;
  return result;
}

// A parked file the second walk could not place (its numbered names ran
// out, or the move failed) goes back to the name it had: a "{Nuvo}" name is
// the run's own and must not stay behind.
void unparkIfUnplaced(const char* fileName) {
  auto parked = parkedFrom.find(fileName);
  DirEntry entry;
  if (parked == parkedFrom.end() || !findEntry(fileName, &entry)) return;
  moveFile(fileName, parked->second.c_str());
}

// A target this run has filled holds that file for the rest of the run: the
// walk never meets a file it has just placed, and only ever adds files to
// the rename folder. So a later copy is told the name is taken without
// asking the file system.
MoveResult moveToTarget(const char* target, const char* fileName) {
  if (filledTargets.count(target) != 0) return MoveResult::AlreadyExists;
  MoveResult result = moveFile(fileName, target);
  if (result == MoveResult::Moved) filledTargets.insert(target);
  return result;
}

void countFound(int entry) {
  raiseCount(&haveCount[entry]);
  raiseCount(&runCount[entry]);
}

// Moves the file; false only when the duplicates folder could not be made.
bool placeFile(const char* target, const char* fileName, int entry) {
  MoveResult result = moveToTarget(target, fileName);
  if (result == MoveResult::AlreadyExists && runOptions.inPlace && !markerOnlyPass) {
    result = parkUnderMarker(target, fileName);
  }
  if (result == MoveResult::AlreadyExists || result == MoveResult::AccessDenied) {
    return moveToDuplicates(target, fileName, entry);
  }
  return true;  // moved, or another failure: the file stays where it is
}

}  // namespace

void renameIdentified(const IdentifiedImage& image) {
  int entry = image.entry;
  if (entry < 0 || !prepareOnce()) return;
  const char* fileName = image.fileName;
  logChange(fileName, displayName(entry));
  char target[renamePathSize];
  if (!composeTarget(target, image, entry)) {
    reportNameTooLong(fileName);
  } else if (!placeFile(target, fileName, entry)) {
    return;
  }
  // The second walk meets files this run has already counted.
  if (markerOnlyPass) {
    unparkIfUnplaced(fileName);
  } else {
    countFound(entry);
  }
}

void listIdentified(const IdentifiedImage& image) {
  int entry = image.entry;
  if (entry < 0) return;
  logChange(image.fileName, displayName(entry));
  countFound(entry);
}

void collectIdentified(const IdentifiedImage& image) { collectImageFile(image.fileName); }
