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
