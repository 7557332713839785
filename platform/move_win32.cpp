// Win32 side of the no-replace move, the replacing rename and removal.
// Moves never copy under the final name: across volumes the copy is made
// under a temporary name and put in place whole.
#include "platform.h"

#include <atomic>
#include <windows.h>

#include "unfinished_copy.h"
#include "wide_text_win32.h"

namespace {

// A full path for the own-name test; empty when it cannot be had.
std::wstring fullPath(const WideName& path) {
  wchar_t buffer[1024];
  DWORD n = GetFullPathNameW(path.get(), sizeof buffer / sizeof buffer[0], buffer, NULL);
  return (n == 0 || n >= sizeof buffer / sizeof buffer[0]) ? std::wstring() : std::wstring(buffer, n);
}

bool exists(const WideName& path) { return GetFileAttributesW(path.get()) != INVALID_FILE_ATTRIBUTES; }

bool isExistsError(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// The result for a failure, with the error put back as the thread's last
// error for the caller's message: the cleanup after it may have changed it.
MoveResult resultForError(DWORD error) {
  SetLastError(error);
  if (isExistsError(error)) return MoveResult::AlreadyExists;
  return error == ERROR_ACCESS_DENIED ? MoveResult::AccessDenied : MoveResult::Failed;
}

bool isOwnName(const WideName& from, const WideName& to) {
  std::wstring source = fullPath(from);
  return !source.empty() && source == fullPath(to) && exists(from);
}

std::string baseNameOf(const std::string& path) { return path.substr(folderPartOf(path).size()); }

// The same path spelled otherwise: the one file both names find gets the
// target's spelling. Names compare as the file system compares them,
// character by character without case, whatever the user's language.
bool isRespelling(const WideName& from, const WideName& to) {
  std::wstring source = fullPath(from), target = fullPath(to);
  return !source.empty() && source != target &&
         CompareStringOrdinal(source.c_str(), -1, target.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Without MOVEFILE_REPLACE_EXISTING: an existing target is never replaced.
// Written through: a tidy run removes a source right after its archive's
// move, and a power cut must not take back a move whose source is gone
// (Windows has no sync of a folder's names to call afterwards).
bool moveNoReplace(const WideName& from, const WideName& to, DWORD flags = MOVEFILE_WRITE_THROUGH) {
  return MoveFileExW(from.get(), to.get(), flags) != 0;
}

// A rename between two spellings of one name goes through a temporary name:
// a file system may take it for a rename onto itself and change nothing. A
// run stopped in between leaves the file under that name, which ends in
// the target's name.
MoveResult respell(const WideName& from, const char* to, const WideName& target) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  WideName temporary((folderPartOf(to) + "~" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(counter++) + "~" + baseNameOf(to)).c_str());
  if (!temporary || !moveNoReplace(from, temporary)) return resultForError(GetLastError());
  if (moveNoReplace(temporary, target)) return MoveResult::Moved;
  DWORD error = GetLastError();
  moveNoReplace(temporary, from);
  return resultForError(error);
}

// Makes a copy's data durable before it takes the final name.
bool flushFile(const WideName& path) {
  HANDLE file = CreateFileW(path.get(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

// Copies `from` under a new temporary name in the folder of `to`; 0 or the
// error. The copy never replaces a file (COPY_FILE_FAIL_IF_EXISTS).
DWORD copyToTemporary(const WideName& from, const char* to, std::string* temporary) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = folderPartOf(to) + unfinishedCopyName(GetCurrentProcessId(), counter++);
    WideName copy(temporary->c_str());
    if (!copy) return GetLastError();
    if (CopyFileExW(from.get(), copy.get(), NULL, NULL, NULL, COPY_FILE_FAIL_IF_EXISTS)) return 0;
    DWORD error = GetLastError();
    if (!isExistsError(error)) {
      DeleteFileW(copy.get());  // a part-written copy of our own
      return error;
    }
  }
  return ERROR_FILE_EXISTS;
}

// Across volumes: the whole copy under a temporary name, durable, then put
// in place without replacing; the source goes only after that.
MoveResult moveByCopy(const WideName& from, const char* to, const WideName& target) {
  if (exists(target)) return MoveResult::AlreadyExists;
  std::string temporaryName;
  DWORD error = copyToTemporary(from, to, &temporaryName);
  if (error != 0) return resultForError(error);
  WideName temporary(temporaryName.c_str());  // converted once already
  if (!flushFile(temporary) || !moveNoReplace(temporary, target, MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(temporary.get());
    return error == 0 ? MoveResult::Failed : resultForError(error);
  }
  if (!DeleteFileW(from.get())) {
    error = GetLastError();
    DeleteFileW(target.get());  // the source could not go: keep it and drop the copy
    return resultForError(error);
  }
  return MoveResult::Moved;
}

}  // namespace

MoveResult moveFile(const char* from, const char* to) {
  if (changesForbidden()) return MoveResult::Failed;
  WideName source(from), target(to);
  if (!source || !target) return MoveResult::Failed;
  if (isRespelling(source, target)) return respell(source, to, target);
  // Without MOVEFILE_COPY_ALLOWED: a move across volumes is refused rather
  // than copied straight under the final name.
  if (moveNoReplace(source, target)) return MoveResult::Moved;
  DWORD error = GetLastError();
  if (error == ERROR_NOT_SAME_DEVICE) return moveByCopy(source, to, target);
  // Onto its own name: nothing to do.
  if (isExistsError(error) && isOwnName(source, target)) return MoveResult::Moved;
  return resultForError(error);
}

bool replaceFile(const char* from, const char* to) {
  WideName source(from), target(to);
  return source && target && !changesForbidden() &&
         MoveFileExW(source.get(), target.get(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const char* path) {
  WideName widePath(path);
  return widePath && !changesForbidden() && DeleteFileW(widePath.get()) != 0;
}
