// What a path names, and the system's words for a failure, on POSIX.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

bool fileFacts(const char* path, FileFacts* facts, std::string* reason) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) {
    *reason = lastErrorText();
    return false;
  }
  facts->kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
  facts->size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::string lastErrorText() { return std::strerror(errno); }
