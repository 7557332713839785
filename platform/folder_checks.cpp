// Checks made of the system's answers alone, the same on every system.
#include "platform.h"

bool isFolder(const char* path) {
  DirEntry entry;
  return findEntry(path, &entry) && entry.isDirectory;
}

bool folderTakesNewFiles(const char* folder, std::string* reason) {
  std::string temporary;
  std::string beside = std::string(folder) + pathSeparator + "x";
  if (!writeTemporaryBeside(beside.c_str(), nullptr, 0, &temporary, reason)) return false;
  removeFile(temporary.c_str());
  return true;
}
