// The state folder's lock on POSIX: flock on a file of the folder. The
// file is removed at the lock's end, while still held; a run that opened it
// just before and then got the lock holds a file no name leads to any
// more, so it looks again (the inode under the name must be the one held).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

std::string wordsIn(int fd) {
  char text[512];
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return "another run (it has not said which yet)";
  std::string words(text, static_cast<std::size_t>(got));
  while (!words.empty() && (words.back() == '\n' || words.back() == '\0')) words.pop_back();
  return words;
}

// The name still leads to the file held.
bool stillNamed(int fd, const char* path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

LockResult lockRunFile(const char* path, const std::string& words, RunLock* lock, std::string* holder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      *holder = std::strerror(errno);
      return LockResult::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      *holder = error == EWOULDBLOCK ? wordsIn(fd) : std::strerror(error);
      close(fd);
      return error == EWOULDBLOCK ? LockResult::Held : LockResult::Failed;
    }
    if (!stillNamed(fd, path)) {
      close(fd);  // its holder removed it as it let go: the name is free again
      continue;
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, words.data(), words.size(), 0) != static_cast<ssize_t>(words.size())) {
      // Held all the same: only the words for a second run are missing.
    }
    lock->system = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
    lock->path = path;
    return LockResult::Locked;
  }
  *holder = "its file is removed and made again without end";
  return LockResult::Failed;
}

void unlockRunFile(RunLock* lock) {
  if (lock->system == nullptr) return;
  int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(lock->system) - 1);
  unlink(lock->path.c_str());  // while held: no run takes a file about to go
  close(fd);
  lock->system = nullptr;
}

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }
