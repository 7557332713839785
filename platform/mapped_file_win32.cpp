// Win32 side of mapFile: files are read, not mapped. A mapped file's read
// error (a failing disk, a dropped network share) would end the program
// with an in-page error where a read gives a message.
#include "platform.h"

bool mapFile(const char* path, std::size_t limit, MappedFile* file) {
  (void)path;
  (void)limit;
  *file = MappedFile();
  return false;
}

void unmapFile(MappedFile* file) { *file = MappedFile(); }
