// Checks made of the system's answers alone, the same on every system.
#include "platform.h"

bool isFolder(const char* path) {
  DirEntry entry;
  return findEntry(path, &entry) && entry.isDirectory;
}
