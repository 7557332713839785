// The cross-file-system half of the no-replace move: copy under a temporary
// name that is never an image name, make it durable, put it in place without
// replacing, and only then drop the source. A run killed during the copy
// leaves only the redundant temporary file, never a cut file under the
// final name.
#include "move_posix.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "unfinished_copy.h"

namespace {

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
  std::string folder = folderPartOf(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The whole copy under a temporary name, then in place. 0 or an errno; on
// failure nothing of the copy is left.
int copyIntoPlace(int in, const struct stat& source, const char* to) {
  std::string temporary;
  int out = createTemporary(to, source.st_mode & 0777, &temporary);
  if (out < 0) return errno;
  bool copied = copyFile(in, source, out);
  copied = close(out) == 0 && copied;
  int error = copied ? placeWithoutReplacing(temporary.c_str(), to) : EIO;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace

int createTemporary(const std::string& to, mode_t mode, std::string* temporary) {
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = folderPartOf(to) + unfinishedCopyName(static_cast<unsigned long>(getpid()), counter++);
    int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeTemporaryBeside(const char* to, const unsigned char* data, std::size_t size, std::string* temporary,
                          std::string* reason) {
  if (changesForbidden()) {
    *reason = "nothing may be written";
    return false;
  }
  int out = createTemporary(to, 0666, temporary);
  if (out < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = write(out, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  bool whole = written == size;
  if (!whole) *reason = std::strerror(errno);
  whole = close(out) == 0 && whole;
  if (!whole) unlink(temporary->c_str());
  return whole;
}

MoveResult moveByCopy(const char* from, const char* to) {
  struct stat existing;
  // A taken name is refused before the data is copied for nothing; the
  // placement refuses it again should it be taken meanwhile.
  if (lstat(to, &existing) == 0) return MoveResult::AlreadyExists;
  int in = open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno == ELOOP ? MoveResult::Failed : moveResultForError(errno);
  struct stat source;
  if (fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
    close(in);
    return MoveResult::Failed;
  }
  int error = copyIntoPlace(in, source, to);
  close(in);
  if (error != 0) return moveResultForError(error);
  syncFolderOf(to);
  if (unlink(from) != 0) {
    error = errno;
    unlink(to);  // the source could not go: keep it and drop the copy
    return moveResultForError(error);
  }
  return MoveResult::Moved;
}
