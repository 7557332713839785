// Win32 side of the platform layer: the program's paths are already in
// the system's form, so everything goes straight to the ANSI calls.
#include "platform.h"

#include <windows.h>
#include <io.h>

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

}  // namespace

std::string nativePath(const char* path) { return path == nullptr ? std::string() : path; }

bool getCurrentFolder(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  return n > 0 && n < size;  // n >= size: the buffer is too small
}

bool setCurrentFolder(const char* path) {
  return path != nullptr && SetCurrentDirectoryA(path) != 0;
}

bool getExecutablePath(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  DWORD n = GetModuleFileNameA(NULL, buffer, static_cast<DWORD>(size));
  return n > 0 && n < size;  // n == size: the path was cut
}

MoveResult moveFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return MoveResult::Failed;
  // Onto its own name: no call. A missing source still goes to MoveFileA
  // so that it fails the usual way.
  std::string source = fullPath(from);
  if (!source.empty() && source == fullPath(to) &&
      GetFileAttributesA(from) != INVALID_FILE_ATTRIBUTES)
    return MoveResult::Moved;
  if (MoveFileA(from, to)) return MoveResult::Moved;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return MoveResult::AlreadyExists;
    case ERROR_ACCESS_DENIED:
      return MoveResult::AccessDenied;
    default:
      return MoveResult::Failed;
  }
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

void sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }
