// The no-replace move on POSIX. rename() would silently replace an existing
// target, so the move asks the kernel to refuse (RENAME_NOREPLACE), falls
// back to link()+unlink() where the file system cannot do that, and to a
// placeholder of its own where it has no hard links either; it copies
// across file systems (move_copy_posix.cpp).
#include "move_posix.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// Called through syscall() so that it works whether or not the C library
// has a renameat2 wrapper.
int systemRenameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

int systemLink(const char* from, const char* to) { return link(from, to); }
int systemLstat(const char* path, struct stat* st) { return lstat(path, st); }

int linkThenUnlink(const char* from, const char* to) {
  if (moveSystemCalls.link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    int error = errno;
    unlink(to);  // leave the file under its old name only
    return error;
  }
  return 0;
}

int renameOverPlaceholder(const char* from, const char* to) {
  int fd = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  if (std::rename(from, to) != 0) {
    int error = errno;
    unlink(to);  // our own placeholder, nobody else's file
    return error;
  }
  return 0;
}

std::string baseNameOf(const std::string& path) { return path.substr(folderPartOf(path).size()); }

// The folder that holds a path's entry ("." for a bare name).
bool statFolderOf(const std::string& path, struct stat* st) {
  std::string folder = folderPartOf(path);
  return stat(folder.empty() ? "." : folder.c_str(), st) == 0;
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat folderA, folderB;
  if (!statFolderOf(a, &folderA) || !statFolderOf(b, &folderB)) return false;
  return folderA.st_dev == folderB.st_dev && folderA.st_ino == folderB.st_ino;
}

// Both paths name one directory entry: the same folder and the same bytes.
bool sameEntry(const std::string& a, const std::string& b) { return baseNameOf(a) == baseNameOf(b) && sameFolder(a, b); }

// Names of one folder that differ in letter case only.
bool spelledAlike(const std::string& a, const std::string& b) {
  return strcasecmp(baseNameOf(a).c_str(), baseNameOf(b).c_str()) == 0 && sameFolder(a, b);
}

// The folder holds an entry spelled exactly like the path's last part (on a
// case-insensitive file system a lookup cannot tell; a listing can).
bool listedExactly(const std::string& path) {
  std::string folder = folderPartOf(path), name = baseNameOf(path);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* d = readdir(dir)) {
    if (name == d->d_name) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// A case-only rename: one entry, two spellings. rename() between them is a
// no-op on such file systems (both names are the same file), so the file
// goes through a temporary name of the target's folder; should the target
// be another file after all, the second step refuses and the file goes
// back. A run killed in between leaves the file under the temporary name,
// which ends in the target's name.
MoveResult respell(const std::string& source, const std::string& target) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  std::string temporary = folderPartOf(target) + "~" + std::to_string(getpid()) + "-" +
                          std::to_string(counter++) + "~" + baseNameOf(target);
  int error = placeWithoutReplacing(source.c_str(), temporary.c_str());
  if (error != 0) return moveResultForError(error);
  error = placeWithoutReplacing(temporary.c_str(), target.c_str());
  if (error == 0) return MoveResult::Moved;
  placeWithoutReplacing(temporary.c_str(), source.c_str());
  return moveResultForError(error);
}

bool isSameFile(const std::string& source, const std::string& target, struct stat* file) {
  struct stat other;
  if (moveSystemCalls.lstat(source.c_str(), file) != 0) return false;
  if (moveSystemCalls.lstat(target.c_str(), &other) != 0) return false;
  return file->st_dev == other.st_dev && file->st_ino == other.st_ino;
}

// The target name is taken; it may be taken by the source file itself. Its
// own name: nothing to do. The name spelled otherwise on a case-insensitive
// file system (found as the same file, or through FUSE, which numbers each
// spelling apart, as a name differing in case only): respell. A second hard
// link: drop the source's name, so that only the target's is left.
MoveResult moveOntoTakenName(const std::string& source, const std::string& target) {
  struct stat file;
  bool sameFile = isSameFile(source, target, &file);
  if (sameFile && sameEntry(source, target)) return MoveResult::Moved;
  if ((sameFile || spelledAlike(source, target)) && !listedExactly(target)) return respell(source, target);
  if (!sameFile) return MoveResult::AlreadyExists;
  if (file.st_nlink > 1 && listedExactly(source)) {
    return unlink(source.c_str()) == 0 ? MoveResult::Moved : moveResultForError(errno);
  }
  return MoveResult::Moved;  // the source's spelling was not its stored name
}

}  // namespace

MoveSystemCalls realMoveSystemCalls() { return {systemRenameNoReplace, systemLink, systemLstat}; }

MoveSystemCalls moveSystemCalls = realMoveSystemCalls();

MoveResult moveResultForError(int error) {
  switch (error) {
    case 0:
      return MoveResult::Moved;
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

int placeWithoutReplacing(const char* from, const char* to) {
  if (moveSystemCalls.renameNoReplace(from, to) == 0) return 0;
  // EINVAL/ENOSYS: this kernel or file system (NFS, some FUSE) cannot
  // refuse to replace. A hard link can.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  int error = linkThenUnlink(from, to);
  // No hard links either (vfat and exFAT through some drivers, some network
  // mounts), or none for this file (protected_hardlinks).
  if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return error;
  return renameOverPlaceholder(from, to);
}

MoveResult moveByLink(const char* from, const char* to) { return moveResultForError(linkThenUnlink(from, to)); }

MoveResult moveByPlaceholder(const char* from, const char* to) {
  return moveResultForError(renameOverPlaceholder(from, to));
}

// The rename is tried first: the files are looked at only when it fails.
MoveResult moveFile(const char* from, const char* to) {
  if (changesForbidden()) return MoveResult::Failed;
  if (from == nullptr || to == nullptr) return MoveResult::Failed;
  std::string source(from), target(to);
  int error = placeWithoutReplacing(source.c_str(), target.c_str());
  if (error == EXDEV) return moveByCopy(source.c_str(), target.c_str());
  if (error == EEXIST) return moveOntoTakenName(source, target);
  errno = error;  // for the caller's message: the cleanup may have changed it
  return moveResultForError(error);
}
