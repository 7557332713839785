// Numbered names, the collect folder and folder creation.
#include <cstring>
#include <string>

#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"
#include "rename/rename.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The name behind a path's last separator.
std::string_view lastNameOf(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !isPathSeparator(path[start - 1])) --start;
  return std::string_view(path).substr(start);
}

}  // namespace

bool nextNumberedName(std::string* path) {
  std::string& result = *path;
  std::size_t length = result.size();
  if (length < 2) return false;
  char& last = result[length - 1];
  char& before = result[length - 2];
  if (last == '9' && before == '9') {
    logMessage("Out of temp filenames!\n");
    return false;
  }
  char tens = isDigit(before) ? before : '0';
  if (isDigit(last)) {
    if (++last > '9') {
      last = '0';
      ++tens;
    }
  } else {
    last = '0';
  }
  // A non-digit before the last character stays while the tens digit is 0.
  if (tens != '0') before = tens;
  return true;
}

// Moves fileName to the numbered variants of targetPath in turn, the plain
// path being variant 0. The run remembers, per path, how many variants from
// the first on are taken (filled by this run or found taken), and a path
// whose numbers ran out goes straight to the message.
MoveResult NumberedMoves::move(const std::string& targetPath, const char* fileName, const FileIdentity* identity,
                               std::string* reason) {
  int& taken = takenVariants_[targetPath];
  std::string current = targetPath;
  MoveResult result = MoveResult::AlreadyExists;
  for (int variant = 0;; ++variant) {
    if (variant > 0 && !nextNumberedName(&current)) return result;
    if (variant < taken) continue;
    // A numbered name is a new name like any other: checked whole.
    if (const char* why = unusableFileName(lastNameOf(current))) {
      *reason = why;
      return MoveResult::Failed;
    }
    result = moveIdentified(fileName, current.c_str(), identity, reason);
    if (result == MoveResult::Moved) lastPlaced_ = current;
    // An access-denied name may still be free: nothing is learnt past it.
    bool nowTaken = result == MoveResult::Moved || result == MoveResult::AlreadyExists;
    if (nowTaken && taken == variant) taken = variant + 1;
    if (result != MoveResult::AlreadyExists && result != MoveResult::AccessDenied) return result;
  }
}

MoveResult moveIdentified(const char* from, const char* to, const FileIdentity* identity, std::string* reason) {
  if (identity != nullptr) return moveReadFile(from, to, *identity, reason);
  MoveResult result = moveFile(from, to);
  if (result != MoveResult::Moved) *reason = lastErrorText();
  return result;
}

bool collectFile(RunState& run, const MovingFile& file, const std::string& name, RowOutcome* outcome) {
  const char* fileName = file.shownName;
  std::string folder = collectFolder();
  if (folder.empty()) {
    logMessage("Cannot move %s: there is no collect folder (no home folder) ... skipping\n", fileName);
    return false;
  }
  std::string tried = name, target, reason;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (const char* why = composeTarget(folder.c_str(), "", tried, &target)) {
      reportUnusableName(fileName, why);
      return false;
    }
    logMessage("Moving [%s] to [%s]\n", fileName, target.c_str());
    MoveResult result = moveIdentified(file.path, target.c_str(), file.identity, &reason);
    if (result == MoveResult::Moved) {
      outcome->action = outcome->placedAt = target;
      outcome->moved = true;
      return true;
    }
    if (result == MoveResult::Changed) {
      logMessage("%s changed since it was read: not moved ... skipping\n", fileName);
      outcome->action = "none: changed since it was read";
      return false;
    }
    tried.insert(0, 1, '_');
  }
  // Ten names tried, none taken: the file stays, and the run says so.
  logMessage("Cannot move %s to %s: %s ... skipping\n", fileName, target.c_str(), reason.c_str());
  outcome->action = "none: cannot move to " + target + ": " + reason;
  run.failed = true;
  return false;
}

void collectImageFile(RunState& run, const char* fileName, const FileIdentity* identity, FileRecord& record) {
  RowOutcome outcome;
  collectFile(run, MovingFile{fileName, identity, fileName, -1, extensionOf(fileName)}, fileName, &outcome);
  record.complete(record.ticket(), outcome);
}

std::string folderPrefix(const char* folder) { return std::string(folder) + pathSeparator; }

// A file of the folder's name is reported like any other failure: moves
// into it could only fail.
int createFolder(const char* path, std::string* reason) {
  FolderResult result = createFolderAt(path);
  std::string why = lastErrorText();
  if (result == FolderResult::Created || result == FolderResult::FailedWithoutCode) return 1;
  if (result == FolderResult::AlreadyExists && isFolder(path)) return 1;
  logMessage("Error creating dir: '%s'\n", path);
  if (reason != nullptr) *reason = result == FolderResult::AlreadyExists ? "a file of that name is in the way" : why;
  return 0;
}

