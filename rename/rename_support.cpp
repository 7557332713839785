// Numbered names, the collect folder, folder creation and the too-long
// report.
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"
#include "rename/rename.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
void NumberedMoves::move(const char* targetPath, const char* fileName) {
  int& taken = takenVariants_[targetPath];
  std::string current = targetPath;
  for (int variant = 0;; ++variant) {
    if (variant > 0 && !nextNumberedName(&current)) return;
    if (variant < taken) continue;
    MoveResult result = moveFile(fileName, current.c_str());
    // An access-denied name may still be free: nothing is learnt past it.
    bool nowTaken = result == MoveResult::Moved || result == MoveResult::AlreadyExists;
    if (nowTaken && taken == variant) taken = variant + 1;
    if (result != MoveResult::AlreadyExists && result != MoveResult::AccessDenied) return;
  }
}

void collectImageFile(const char* fileName) {
  std::string folder = collectFolder();
  if (folder.empty()) {
    logMessage("Cannot move %s: there is no collect folder (no home folder) ... skipping\n", fileName);
    return;
  }
  char prefix[renamePathSize];
  if (!copyText(prefix, sizeof prefix, folder.c_str())) {
    reportNameTooLong(fileName);
    return;
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    char target[renamePathSize];
    if (!formatText(target, sizeof target, "%s%s", prefix, fileName)) {
      reportNameTooLong(fileName);
      return;
    }
    logMessage("Moving [%s] to [%s]\n", fileName, target);
    if (moveFile(fileName, target) == MoveResult::Moved) return;
    appendText(prefix, sizeof prefix, "_");
  }
}

// A file of the folder's name is reported like any other failure: moves
// into it could only fail.
int createFolder(const char* path) {
  FolderResult result = createFolderAt(path);
  if (result == FolderResult::Created || result == FolderResult::FailedWithoutCode) return 1;
  if (result == FolderResult::AlreadyExists && isFolder(path)) return 1;
  logMessage("Error creating dir: '%s'\n", path);
  return 0;
}

void reportNameTooLong(const char* fileName) {
  logMessage("Cannot rename %s: the new name is too long ... skipping\n", fileName);
}
