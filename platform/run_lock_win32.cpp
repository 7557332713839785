// The state folder's lock on Windows: LockFileEx on one byte far past the
// words of a file of the folder, so that a second run can still read who
// holds it. The file is deleted at the lock's end while still held; a run
// that opened it just before finds it pending deletion once it gets the
// lock, and looks again, as does a run refused while it is pending.
#include <windows.h>

#include <string>

#include "platform.h"
#include "wide_text_win32.h"

namespace {

constexpr DWORD lockedByteHigh = 0x40000000;  // far past any words

bool lockByte(HANDLE file) {
  OVERLAPPED at{};
  at.OffsetHigh = lockedByteHigh;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool deletePending(HANDLE file) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

std::string wordsIn(HANDLE file) {
  char text[512];
  DWORD got = 0;
  OVERLAPPED at{};
  if (!ReadFile(file, text, sizeof text - 1, &got, &at) || got == 0) return "another run (it has not said which yet)";
  std::string words(text, got);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '\0')) words.pop_back();
  return words;
}

}  // namespace

LockResult lockRunFile(const char* path, const std::string& words, RunLock* lock, std::string* holder) {
  WideName name(path);
  if (!name) {
    *holder = lastErrorText();
    return LockResult::Failed;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE file = CreateFileW(name.get(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
      // Pending deletion by a run letting go: gone in a moment.
      if (GetLastError() == ERROR_ACCESS_DENIED && attempt < 99) {
        Sleep(20);
        continue;
      }
      *holder = lastErrorText();
      return LockResult::Failed;
    }
    if (!lockByte(file)) {
      DWORD error = GetLastError();
      bool held = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
      *holder = held ? wordsIn(file) : lastErrorText();
      CloseHandle(file);
      return held ? LockResult::Held : LockResult::Failed;
    }
    if (deletePending(file)) {
      CloseHandle(file);
      Sleep(20);
      continue;
    }
    DWORD written = 0;
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    SetEndOfFile(file);
    WriteFile(file, words.data(), static_cast<DWORD>(words.size()), &written, NULL);
    lock->system = file;
    lock->path = path;
    return LockResult::Locked;
  }
  *holder = "its file is removed and made again without end";
  return LockResult::Failed;
}

void unlockRunFile(RunLock* lock) {
  if (lock->system == nullptr) return;
  HANDLE file = static_cast<HANDLE>(lock->system);
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(file);
  lock->system = nullptr;
}

unsigned long processNumber() { return GetCurrentProcessId(); }
