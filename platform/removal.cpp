// Removals that check first what they remove, the same on every system.
#include "platform.h"

bool removeReadFile(const char* path, const FileIdentity& expected) {
  return sameFileAs(path, expected) && removeFile(path);
}
