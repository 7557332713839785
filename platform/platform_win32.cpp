// Win32 side of the platform layer: folders, plain file operations, the
// information box and threads. Every name goes to the wide calls as UTF-16
// and comes back as UTF-8 (wide_text_win32.h); directory listing, moves and
// the environment live in listing_win32.cpp, move_win32.cpp and
// environment_win32.cpp.
#include "platform.h"

#include <atomic>
#include <windows.h>
#include <io.h>

#include <cstring>
#include <new>
#include <vector>

#include "wide_text_win32.h"

namespace {

// What the box thread needs, owned by the thread: the caller's texts may
// be gone long before the user closes the box.
struct InfoBox {
  std::wstring text;
  std::wstring title;
  std::atomic<bool>* open;
};

DWORD WINAPI infoBoxThread(LPVOID parameter) {
  InfoBox* box = static_cast<InfoBox*>(parameter);
  MessageBoxW(NULL, box->text.c_str(), box->title.c_str(), MB_OK | MB_ICONINFORMATION);
  box->open->store(false);
  delete box;
  return 0;
}

std::wstring displayText(const char* text) {
  return text == nullptr ? std::wstring() : wideForDisplay(text, std::strlen(text));
}

bool changeFolder(const char* path) {
  WideName folder(path);
  return folder && SetCurrentDirectoryW(folder.get()) != 0;
}

}  // namespace

bool getCurrentFolder(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  DWORD needed = GetCurrentDirectoryW(0, NULL);
  if (needed == 0) return false;
  std::wstring folder(needed, L'\0');
  DWORD n = GetCurrentDirectoryW(needed, &folder[0]);
  // n >= needed: the folder changed between the calls to a longer one.
  return n > 0 && n < needed && utf8FromWideInto(folder.data(), n, buffer, size);
}

std::string absolutePathOf(const std::string& path) {
  bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  bool drive = path.size() >= 2 && path[1] == ':';
  if (rooted || drive) return path;
  std::vector<char> here(32768);
  if (!getCurrentFolder(here.data(), here.size())) return std::string();
  std::string folder = here.data();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + path;
}

bool setCurrentFolder(const char* path) { return changeFolder(path); }

bool enterFolder(const char* nativeName) { return changeFolder(nativeName); }

bool markCurrentFolder(FolderMark* mark) {
  if (mark == nullptr) return false;
  // A folder opens only with backup semantics; reading its attributes needs
  // no more access than that.
  HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
  // A path of the longest form the system has fits 32768 units.
  for (DWORD units = MAX_PATH + 1; units <= 32768; units *= 2) {
    std::wstring path(units, L'\0');
    DWORD n = GetModuleFileNameW(NULL, &path[0], units);
    if (n == 0) return false;
    if (n < units) return utf8FromWideInto(path.data(), n, buffer, size);
    // n == units: the path was cut; try a larger buffer.
  }
  return false;
}

bool syncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  return _commit(_fileno(file)) == 0;
}

FILE* openFile(const char* path, const char* mode) {
  if (changesForbidden() && isWritingMode(mode)) return nullptr;
  WideName widePath(path), wideMode(mode);
  if (!widePath || !wideMode) return nullptr;
  return _wfopen(widePath.get(), wideMode.get());
}

bool startInfoBox(const char* text, const char* title, std::atomic<bool>* open,
                  unsigned long* errorCode) {
  InfoBox* box = new (std::nothrow) InfoBox{displayText(text), displayText(title), open};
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
