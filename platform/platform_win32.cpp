// Win32 side of the platform layer: the program's paths are already in
// the system's form, so everything goes straight to the ANSI calls. Moves
// never copy under the final name: across volumes the copy is made under a
// temporary name and put in place whole.
#include "platform.h"

#include <atomic>
#include <windows.h>
#include <io.h>

#include "unfinished_copy.h"

#include <cstring>
#include <new>

namespace {

// What the box thread needs, owned by the thread: the caller's texts may
// be gone long before the user closes the box.
struct InfoBox {
  std::string text;
  std::string title;
  std::atomic<bool>* open;
};

DWORD WINAPI infoBoxThread(LPVOID parameter) {
  InfoBox* box = static_cast<InfoBox*>(parameter);
  MessageBoxA(NULL, box->text.c_str(), box->title.c_str(), MB_OK | MB_ICONINFORMATION);
  box->open->store(false);
  delete box;
  return 0;
}

// A full-path text for the own-name test; empty when it cannot be had.
std::string fullPath(const char* path) {
  char buffer[1024];
  DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, NULL);
  return (n == 0 || n >= sizeof buffer) ? std::string() : std::string(buffer, n);
}

bool isExistsError(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

MoveResult resultForError(DWORD error) {
  if (isExistsError(error)) return MoveResult::AlreadyExists;
  return error == ERROR_ACCESS_DENIED ? MoveResult::AccessDenied : MoveResult::Failed;
}

bool isOwnName(const char* from, const char* to) {
  std::string source = fullPath(from);
  return !source.empty() && source == fullPath(to) && GetFileAttributesA(from) != INVALID_FILE_ATTRIBUTES;
}

std::string baseNameOf(const std::string& path) { return path.substr(folderPartOf(path).size()); }

// The same path spelled otherwise: the one file both names find gets the
// target's spelling.
bool isRespelling(const char* from, const char* to) {
  std::string source = fullPath(from), target = fullPath(to);
  return !source.empty() && source != target && lstrcmpiA(source.c_str(), target.c_str()) == 0;
}

// A rename between two spellings of one name goes through a temporary name:
// a file system may take it for a rename onto itself and change nothing. A
// run stopped in between leaves the file under that name, which ends in
// the target's name.
MoveResult respell(const char* from, const char* to) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  std::string temporary = folderPartOf(to) + "~" + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(counter++) + "~" + baseNameOf(to);
  if (!MoveFileExA(from, temporary.c_str(), 0)) return resultForError(GetLastError());
  if (MoveFileExA(temporary.c_str(), to, 0)) return MoveResult::Moved;
  DWORD error = GetLastError();
  MoveFileExA(temporary.c_str(), from, 0);
  return resultForError(error);
}

// Makes a copy's data durable before it takes the final name.
bool flushFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

// Copies `from` under a new temporary name in the folder of `to`; 0 or the
// error. The copy never replaces a file (COPY_FILE_FAIL_IF_EXISTS).
DWORD copyToTemporary(const char* from, const char* to, std::string* temporary) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = folderPartOf(to) + unfinishedCopyName(GetCurrentProcessId(), counter++);
    if (CopyFileExA(from, temporary->c_str(), NULL, NULL, NULL, COPY_FILE_FAIL_IF_EXISTS)) return 0;
    DWORD error = GetLastError();
    if (!isExistsError(error)) {
      DeleteFileA(temporary->c_str());  // a part-written copy of our own
      return error;
    }
  }
  return ERROR_FILE_EXISTS;
}

// Across volumes: the whole copy under a temporary name, durable, then put
// in place without replacing; the source goes only after that.
MoveResult moveByCopy(const char* from, const char* to) {
  if (GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES) return MoveResult::AlreadyExists;
  std::string temporary;
  DWORD error = copyToTemporary(from, to, &temporary);
  if (error != 0) return resultForError(error);
  if (!flushFile(temporary) || !MoveFileExA(temporary.c_str(), to, MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileA(temporary.c_str());
    return error == 0 ? MoveResult::Failed : resultForError(error);
  }
  if (!DeleteFileA(from)) {
    error = GetLastError();
    DeleteFileA(to);  // the source could not go: keep it and drop the copy
    return resultForError(error);
  }
  return MoveResult::Moved;
}

}  // namespace

bool getCurrentFolder(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  return n > 0 && n < size;  // n >= size: the buffer is too small
}

std::string absolutePathOf(const std::string& path) {
  bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  bool drive = path.size() >= 2 && path[1] == ':';
  if (rooted || drive) return path;
  char here[MAX_PATH + 1];
  if (!getCurrentFolder(here, sizeof here)) return std::string();
  std::string folder = here;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + path;
}

bool setCurrentFolder(const char* path) {
  return path != nullptr && SetCurrentDirectoryA(path) != 0;
}

bool enterFolder(const char* nativeName) { return nativeName != nullptr && SetCurrentDirectoryA(nativeName) != 0; }

bool markCurrentFolder(FolderMark* mark) {
  if (mark == nullptr) return false;
  // A folder opens only with backup semantics; reading its attributes needs
  // no more access than that.
  HANDLE folder = CreateFileA(".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(folder, &info) != 0;
  CloseHandle(folder);
  if (!known) return false;
  mark->volume = info.dwVolumeSerialNumber;
  mark->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool getExecutablePath(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  DWORD n = GetModuleFileNameA(NULL, buffer, static_cast<DWORD>(size));
  return n > 0 && n < size;  // n == size: the path was cut
}

MoveResult moveFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return MoveResult::Failed;
  if (isRespelling(from, to)) return respell(from, to);
  // Without MOVEFILE_COPY_ALLOWED: a move across volumes is refused rather
  // than copied straight under the final name.
  if (MoveFileExA(from, to, 0)) return MoveResult::Moved;
  DWORD error = GetLastError();
  if (error == ERROR_NOT_SAME_DEVICE) return moveByCopy(from, to);
  // Onto its own name: nothing to do.
  if (isExistsError(error) && isOwnName(from, to)) return MoveResult::Moved;
  return resultForError(error);
}

bool replaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const char* path) { return path != nullptr && DeleteFileA(path) != 0; }

bool syncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  return _commit(_fileno(file)) == 0;
}

FILE* openFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(path, mode);
}

bool startInfoBox(const char* text, const char* title, std::atomic<bool>* open,
                  unsigned long* errorCode) {
  InfoBox* box = new (std::nothrow) InfoBox{text ? text : "", title ? title : "", open};
  if (box == nullptr) {
    if (errorCode != nullptr) *errorCode = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // The small stack is what the box needs; Windows rounds it up to a page.
  HANDLE thread = CreateThread(NULL, 1000, infoBoxThread, box, 0, NULL);
  if (thread == NULL) {
    if (errorCode != nullptr) *errorCode = GetLastError();
    delete box;
    return false;
  }
  CloseHandle(thread);
  return true;
}

namespace {

struct WorkCall {
  void (*work)(void*);
  void* argument;
};

DWORD WINAPI runWorkCall(LPVOID parameter) {
  WorkCall* call = static_cast<WorkCall*>(parameter);
  call->work(call->argument);
  delete call;
  return 0;
}

}  // namespace

bool startWorkThread(WorkThread* thread, void (*work)(void*), void* argument) {
  WorkCall* call = new (std::nothrow) WorkCall{work, argument};
  if (call == nullptr) return false;
  HANDLE handle = CreateThread(NULL, 0, runWorkCall, call, 0, NULL);
  if (handle == NULL) {
    delete call;
    return false;
  }
  thread->system = handle;
  return true;
}

void joinWorkThread(WorkThread* thread) {
  if (thread->system == nullptr) return;
  WaitForSingleObject(static_cast<HANDLE>(thread->system), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread->system));
  thread->system = nullptr;
}

unsigned processorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors < 1 ? 1u : static_cast<unsigned>(info.dwNumberOfProcessors);
}

void sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }
