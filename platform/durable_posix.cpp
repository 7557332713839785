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

}  // namespace

// Each file is opened once: the write-back of all is started, then each is
// synced and closed.
std::vector<std::string> makeFilesDurable(const std::vector<std::string>& paths) {
  std::vector<std::string> reasons(paths.size());
  std::vector<int> files(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    files[i] = openRegular(paths[i], &reasons[i]);
    if (files[i] >= 0 && paths.size() > 1) sync_file_range(files[i], 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (files[i] < 0) continue;
    if (fsync(files[i]) != 0) reasons[i] = std::strerror(errno);
    close(files[i]);
  }
  return reasons;
}

// A folder's sync makes the names moved into it durable. A file system
// that cannot sync a folder (EINVAL) keeps its names some other way.
std::vector<std::string> makeFoldersDurable(const std::vector<std::string>& folders) {
  std::vector<std::string> reasons(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const char* path = folders[i].empty() ? "." : folders[i].c_str();
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      reasons[i] = std::strerror(errno);
      continue;
    }
    if (fsync(fd) != 0 && errno != EINVAL) reasons[i] = std::strerror(errno);
    close(fd);
  }
  return reasons;
}
