// The cross-file-system half of the no-replace move: copy into a file that
// did not exist before, make it durable, and only then drop the source.
#include "move_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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
