// Files and folders the walk opens itself on POSIX, and moves that check
// first that a name still names what was read. Everything is opened without
// following a link, so a link put in place of a listed name between the
// listing and the open is refused, never followed out of the tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

RaceSeam raceSeam;

namespace {

struct PosixFile {
  int fd = -1;
  FILE* stream = nullptr;
};

FileIdentity identityOf(const struct stat& st) {
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.index = static_cast<std::uint64_t>(st.st_ino);
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

}  // namespace

OpenResult openListedFile(const char* name, OpenedFile* file, std::string* reason) {
  *file = OpenedFile();
  // O_NONBLOCK: a FIFO put in the file's place would block the open.
  int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return OpenResult::NotAFile;
    *reason = std::strerror(errno);
    return OpenResult::Failed;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return OpenResult::NotAFile;
  }
  file->system = new PosixFile{fd, nullptr};
  file->identity = identityOf(st);
  return OpenResult::Opened;
}

std::size_t readOpenedFile(OpenedFile* file, unsigned char* dest, std::size_t count) {
  auto* posix = static_cast<PosixFile*>(file->system);
  std::size_t got = 0;
  while (posix != nullptr && got < count) {
    ssize_t n = read(posix->fd, dest + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

FILE* streamOfOpenedFile(OpenedFile* file) {
  auto* posix = static_cast<PosixFile*>(file->system);
  if (posix == nullptr) return nullptr;
  if (posix->stream == nullptr) posix->stream = fdopen(posix->fd, "rb");
  return posix->stream;
}

void closeOpenedFile(OpenedFile* file) {
  auto* posix = static_cast<PosixFile*>(file->system);
  if (posix == nullptr) return;
  if (posix->stream != nullptr) {
    std::fclose(posix->stream);  // closes the descriptor too
  } else {
    close(posix->fd);
  }
  delete posix;
  file->system = nullptr;
}

bool openListedFolder(const DirEntry& entry, OpenedFolder* folder) {
  *folder = OpenedFolder();
  if (raceSeam.beforeEnteringFolder != nullptr) raceSeam.beforeEnteringFolder(entry.name.c_str());
  int fd = open(entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st, here;
  bool ok = fstat(fd, &st) == 0 && stat(".", &here) == 0;
  // The listing's inode is the folder's own, but for a mount point, whose
  // listed inode is that of the folder mounted over.
  if (ok && entry.index != 0 && st.st_dev == here.st_dev) ok = static_cast<std::uint64_t>(st.st_ino) == entry.index;
  if (!ok) {
    close(fd);
    return false;
  }
  folder->system = new int(fd);
  folder->name = entry.name;
  folder->mark.volume = static_cast<std::uint64_t>(st.st_dev);
  folder->mark.index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool enterOpenedFolder(OpenedFolder* folder) {
  auto* fd = static_cast<int*>(folder->system);
  return fd != nullptr && fchdir(*fd) == 0;
}

void closeOpenedFolder(OpenedFolder* folder) {
  auto* fd = static_cast<int*>(folder->system);
  if (fd == nullptr) return;
  close(*fd);
  delete fd;
  folder->system = nullptr;
}

bool fileIdentityAt(const char* path, FileIdentity* identity) {
  struct stat st;
  if (path == nullptr || lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *identity = identityOf(st);
  return true;
}

bool sameFileAs(const char* path, const FileIdentity& expected) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && identityOf(st) == expected;
}

namespace {

// What arrived under the new name is what was read: the same file where a
// rename moved it, a copy of the same size and time where it crossed to
// another file system.
bool arrivedAs(const char* to, const FileIdentity& expected) {
  struct stat st;
  if (lstat(to, &st) != 0) return false;
  FileIdentity arrived = identityOf(st);
  if (arrived.volume == expected.volume) return arrived == expected;
  return arrived.size == expected.size && arrived.modified == expected.modified;
}

}  // namespace

// The name is checked just before the move, and what the move took is
// checked after it: another program that exchanges two names in between
// gets its file back under the name it gave it.
MoveResult moveReadFile(const char* from, const char* to, const FileIdentity& expected, std::string* reason) {
  if (raceSeam.beforeMovingFile != nullptr) raceSeam.beforeMovingFile(from);
  if (!sameFileAs(from, expected)) return MoveResult::Changed;
  if (raceSeam.afterCheckingFile != nullptr) raceSeam.afterCheckingFile(from);
  MoveResult result = moveFile(from, to);
  if (result != MoveResult::Moved) {
    *reason = std::strerror(errno);
    return result;
  }
  if (arrivedAs(to, expected)) return MoveResult::Moved;
  moveFile(to, from);
  return MoveResult::Changed;
}
