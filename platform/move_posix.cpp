// The no-replace move on POSIX. rename() would silently replace an existing
// target, so the move asks the kernel to refuse (RENAME_NOREPLACE), falls
// back to link()+unlink() where the file system cannot do that, and copies
// into a freshly created file across file systems.
#include "move_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// Called through syscall() so that it works whether or not the C library
// has a renameat2 wrapper.
int renameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

bool writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool copyData(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

// Makes the new name itself durable before the old one goes away.
void syncFolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Copies data, permissions and times from `in` into the new `out`.
bool copyFile(int in, const struct stat& source, int out) {
  if (!copyData(in, out)) return false;
  fchmod(out, source.st_mode & 07777);
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  futimens(out, times);
  return fsync(out) == 0;
}

}  // namespace

MoveResult moveResultForError(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return MoveResult::AlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return MoveResult::AccessDenied;
    default:
      return MoveResult::Failed;
  }
}

MoveResult moveByLink(const char* from, const char* to, bool* crossDevice) {
  *crossDevice = false;
  if (link(from, to) != 0) {
    *crossDevice = errno == EXDEV;
    return moveResultForError(errno);
  }
  if (unlink(from) != 0) {
    int error = errno;
    unlink(to);  // leave the file under its old name only
    return moveResultForError(error);
  }
  return MoveResult::Moved;
}

MoveResult moveByCopy(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return moveResultForError(errno);
  struct stat source;
  if (fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
    close(in);
    return MoveResult::Failed;
  }
  // O_EXCL: an existing file (or a link of that name) is never touched.
  int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 0777);
  if (out < 0) {
    int error = errno;
    close(in);
    return moveResultForError(error);
  }
  bool copied = copyFile(in, source, out);
  copied = close(out) == 0 && copied;
  close(in);
  if (!copied) {
    unlink(to);
    return MoveResult::Failed;
  }
  syncFolderOf(to);
  if (unlink(from) != 0) {
    int error = errno;
    unlink(to);  // the source could not go: keep it and drop the copy
    return moveResultForError(error);
  }
  return MoveResult::Moved;
}

MoveResult moveFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return MoveResult::Failed;
  std::string source = nativePath(from), target = nativePath(to);
  struct stat s, t;
  if (lstat(source.c_str(), &s) != 0) return moveResultForError(errno);
  // Its own name (or another hard link to it): nothing to do.
  if (lstat(target.c_str(), &t) == 0 && t.st_dev == s.st_dev && t.st_ino == s.st_ino)
    return MoveResult::Moved;
  if (renameNoReplace(source.c_str(), target.c_str()) == 0) return MoveResult::Moved;
  int error = errno;
  // EINVAL/ENOSYS: this kernel or file system (NFS, some FUSE) cannot
  // refuse to replace. A hard link can, but not for folders.
  if (error == EINVAL || error == ENOSYS) {
    if (S_ISDIR(s.st_mode)) return MoveResult::Failed;
    bool crossDevice = false;
    MoveResult result = moveByLink(source.c_str(), target.c_str(), &crossDevice);
    if (!crossDevice) return result;
    error = EXDEV;
  }
  if (error == EXDEV)
    return S_ISREG(s.st_mode) ? moveByCopy(source.c_str(), target.c_str()) : MoveResult::Failed;
  return moveResultForError(error);
}
