// Checks made of the system's answers alone, the same on every system.
#include "platform.h"

#include <atomic>
#include <cstring>

// Checks built only on other platform calls: whether a path is a folder, a process-wide switch
// that forbids changes, whether an fopen mode writes, and whether a folder accepts a new file.
bool isFolder(const char* path) {
  DirEntry entry;
  return findEntry(path, &entry) && entry.isDirectory;
}

namespace {

std::atomic<bool> forbidden{false};

}  // namespace

void forbidChanges(bool forbid) { forbidden = forbid; }

bool changesForbidden() { return forbidden; }

// Any w, a or + anywhere counts, so "rb+" writes.
bool isWritingMode(const char* mode) {
  return mode != nullptr && (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
                             std::strchr(mode, '+') != nullptr);
}

// Writes an empty temporary file named beside folder/x and removes it. With changes forbidden, it
// returns true without trying.
bool folderTakesNewFiles(const char* folder, std::string* reason) {
  if (changesForbidden()) return true;
  std::string temporary;
  std::string beside = std::string(folder) + pathSeparator + "x";
  if (!writeTemporaryBeside(beside.c_str(), nullptr, 0, &temporary, reason)) return false;
  removeFile(temporary.c_str());
  return true;
}
