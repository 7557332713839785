// POSIX side of mapFile: mmap of a regular file, its pages read in at once.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace {

// Reading every page as the mapping is made, where the system can, spares
// a fault per page later.
#ifdef MAP_POPULATE
constexpr int mapFlags = MAP_PRIVATE | MAP_POPULATE;
#else
constexpr int mapFlags = MAP_PRIVATE;
#endif

}  // namespace

bool mapFile(const char* path, std::size_t limit, MappedFile* file) {
  *file = MappedFile();
  if (path == nullptr) return false;
  // Non-blocking, so that a FIFO given by mistake does not wait for a writer.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
                 static_cast<unsigned long long>(status.st_size) <= limit;
  void* data = MAP_FAILED;
  if (regular) data = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, mapFlags, fd, 0);
  close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return false;
  file->data = static_cast<const unsigned char*>(data);
  file->size = static_cast<std::size_t>(status.st_size);
  file->system = data;
  return true;
}

void unmapFile(MappedFile* file) {
  if (file->system != nullptr) munmap(file->system, file->size);
  *file = MappedFile();
}
