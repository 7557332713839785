// Durability for many new files at once. Synced one after another, each
// file waits for its data to be written and then for a journal commit of
// its own: a run that writes thousands of small archives spent most of its
// time there. With the write-back of every file started first, the first
// file's commit takes in the others' and the rest find their data already
// on the disk. Each file is still synced on its own, so that a failure is
// that file's, and nothing else on the volume is waited for (a whole
// volume's sync also waits for what other programs are writing).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// Never waits on a FIFO put under the name; regular files only. -1 with
// *reason when the path is no file that can be synced.
int openRegular(const std::string& path, std::string* reason) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  struct stat facts {};
  if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) return fd;
  *reason = std::strerror(S_ISDIR(facts.st_mode) ? EISDIR : EINVAL);
  close(fd);
  return -1;
}

// Starts writing the file's data back without waiting for it.
void startWriteBack(const std::string& path) {
  std::string reason;
  int fd = openRegular(path, &reason);
  if (fd < 0) return;
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  close(fd);
}

std::string syncOne(const std::string& path) {
  std::string reason;
  int fd = openRegular(path, &reason);
  if (fd < 0) return reason;
  if (fsync(fd) != 0) reason = std::strerror(errno);
  close(fd);
  return reason;
}

}  // namespace

std::vector<std::string> makeFilesDurable(const std::vector<std::string>& paths) {
  if (paths.size() > 1) {
    for (const std::string& path : paths) startWriteBack(path);
  }
  std::vector<std::string> reasons;
  reasons.reserve(paths.size());
  for (const std::string& path : paths) reasons.push_back(syncOne(path));
  return reasons;
}
