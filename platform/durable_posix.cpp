// Durability for many new files at once. A file's own fsync on ext4 and its
// kin writes that file's data and then waits for a journal commit and a
// cache flush of its own; a run that writes thousands of small archives
// spent most of its time waiting there. syncfs writes the whole volume's
// data back in one pass and waits once. Where it fails (an old kernel, a
// write-back error somewhere on the volume), each file is synced alone, so
// that only the files that truly failed are reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// Never waits on a FIFO put under the name, and syncs files only.
std::string syncOne(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat facts {};
  std::string reason;
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    reason = std::strerror(S_ISDIR(facts.st_mode) ? EISDIR : EINVAL);
  } else if (fsync(fd) != 0) {
    reason = std::strerror(errno);
  }
  close(fd);
  return reason;
}

// One volume's files: one syncfs through the first of them that opens.
bool syncVolume(const std::vector<std::string>& paths, const std::vector<dev_t>& volumes, dev_t volume) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (volumes[i] != volume) continue;
    int fd = open(paths[i].c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    bool synced = syncfs(fd) == 0;
    close(fd);
    return synced;
  }
  return false;
}

}  // namespace

std::vector<std::string> makeFilesDurable(const std::vector<std::string>& paths) {
  std::vector<std::string> reasons(paths.size());
  std::vector<dev_t> volumes(paths.size());
  std::vector<bool> known(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    struct stat facts;
    known[i] = lstat(paths[i].c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
    if (known[i]) volumes[i] = facts.st_dev;
  }
  // One file is synced alone: a volume's sync also waits for what other
  // programs are writing there.
  if (paths.size() == 1) {
    reasons[0] = syncOne(paths[0]);
    return reasons;
  }
  std::vector<dev_t> synced, failed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    bool done = known[i] && std::find(synced.begin(), synced.end(), volumes[i]) != synced.end();
    bool tried = known[i] && std::find(failed.begin(), failed.end(), volumes[i]) != failed.end();
    if (known[i] && !done && !tried) {
      (syncVolume(paths, volumes, volumes[i]) ? synced : failed).push_back(volumes[i]);
      done = synced.size() > 0 && synced.back() == volumes[i];
    }
    if (!done) reasons[i] = syncOne(paths[i]);
  }
  return reasons;
}
