#include "rename/file_moves.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_names.h"
#include "core/build_constants.h"
#include "core/log.h"
#include "rename/preview_tree.h"
#include "rename/record_fields.h"
#include "rename/run_log.h"
#include "rename/target_name.h"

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

namespace {

std::function<void(const char*, const char*)>* moveWatch = nullptr;

// Every move of a run goes here: a preview only plays it through; a run
// that keeps a log writes the move down before it makes it and again once
// it was made. `kind` as the log's ('M', or 'R' for a source going to the
// trash); an archive the run made is an 'N', whatever moves it.
MoveResult moveLogged(char kind, const char* from, const char* to, const FileIdentity* identity,
                      std::string* reason) {
  if (PreviewTree* preview = activePreview()) {
    MoveResult result = preview->move(from, to, identity);
    if (result != MoveResult::Moved) *reason = "the file is not there";
    return result;
  }
  if (moveWatch != nullptr) (*moveWatch)(from, to);
  RunLog* log = activeRunLog();
  bool logged = log != nullptr && fullPathOf(from) != fullPathOf(to);
  if (logged) log->beforeMove(isUnfinishedCopyName(std::string(lastNameOf(from)).c_str()) ? 'N' : kind, from, to);
  MoveResult result;
  if (identity != nullptr) {
    result = moveReadFile(from, to, *identity, reason);
  } else {
    result = moveFile(from, to);
    if (result != MoveResult::Moved) *reason = lastErrorText();
  }
  if (logged && result == MoveResult::Moved) log->afterMove(to);
  return result;
}

}  // namespace

MoveResult moveIdentified(const char* from, const char* to, const FileIdentity* identity, std::string* reason) {
  return moveLogged('M', from, to, identity, reason);
}

MoveWatch::MoveWatch(std::function<void(const char* from, const char* to)> told) {
  moveWatch = new std::function<void(const char*, const char*)>(std::move(told));
}

MoveWatch::~MoveWatch() {
  delete moveWatch;
  moveWatch = nullptr;
}

bool removePackedSource(const RunState& run, const char* path, const FileIdentity* identity) {
  RunLog* log = activeRunLog();
  if (run.options.purge) {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool known = log != nullptr && fileSizeAndCrc(path, &size, &crc);
    bool removed = identity != nullptr ? removeReadFile(path, *identity) : removeFile(path);
    if (removed && known) log->purged(path, size, crc);
    return removed;
  }
  std::string trash = std::string(run.folders.start);
  if (trash.empty() || !isPathSeparator(trash.back())) trash += pathSeparator;
  trash += trashDirName;
  if (!createFolder(trash.c_str())) return false;
  std::string target = trash + pathSeparator + std::string(lastNameOf(path));
  for (;;) {
    std::string reason;
    MoveResult result = moveLogged('R', path, target.c_str(), identity, &reason);
    if (result == MoveResult::Moved) return true;
    if (result != MoveResult::AlreadyExists || !nextNumberedName(&target)) return false;
  }
}

std::string folderPrefix(const char* folder) { return std::string(folder) + pathSeparator; }

// A file of the folder's name is reported like any other failure: moves
// into it could only fail.
int createFolder(const char* path, std::string* reason) {
  if (PreviewTree* preview = activePreview()) return preview->makeFolder(path);
  FileFacts facts;
  std::string absent;
  if (RunLog* log = activeRunLog(); log != nullptr && !fileFacts(path, &facts, &absent)) log->beforeFolder(path);
  FolderResult result = createFolderAt(path);
  std::string why = lastErrorText();
  if (result == FolderResult::Created || result == FolderResult::FailedWithoutCode) return 1;
  if (result == FolderResult::AlreadyExists && isFolder(path)) return 1;
  logMessage("Error creating dir: '%s'\n", path);
  if (reason != nullptr) *reason = result == FolderResult::AlreadyExists ? "a file of that name is in the way" : why;
  return 0;
}


bool sameContents(const std::string& a, const std::string& b) {
  FileFacts factsA, factsB;
  std::string reason;
  if (!fileFacts(a.c_str(), &factsA, &reason) || !fileFacts(b.c_str(), &factsB, &reason)) return false;
  if (factsA.size != factsB.size) return false;
  FILE* fileA = openFile(a.c_str(), "rb");
  FILE* fileB = fileA != nullptr ? openFile(b.c_str(), "rb") : nullptr;
  bool same = fileB != nullptr;
  char pieceA[8192], pieceB[8192];
  while (same) {
    std::size_t gotA = std::fread(pieceA, 1, sizeof pieceA, fileA);
    std::size_t gotB = std::fread(pieceB, 1, sizeof pieceB, fileB);
    same = gotA == gotB && std::memcmp(pieceA, pieceB, gotA) == 0;
    if (gotA < sizeof pieceA) break;
  }
  if (fileA != nullptr) std::fclose(fileA);
  if (fileB != nullptr) std::fclose(fileB);
  return same;
}
