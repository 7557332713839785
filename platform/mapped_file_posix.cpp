// POSIX side of mapFile: mmap of a regular file, its pages read in at once
// so that a read error shows here and not as a signal during the reading.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace {

// Reads every page of the mapping in now; false when one cannot be read
// (or the system cannot say), and the file is then read the usual way.
bool readInPages(void* data, std::size_t size) {
#ifdef MADV_POPULATE_READ
  return madvise(data, size, MADV_POPULATE_READ) == 0;
#else
  (void)data;
  (void)size;
  return false;
#endif
}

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
  std::size_t size = regular ? static_cast<std::size_t>(status.st_size) : 0;
  void* data = regular ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return false;
  if (!readInPages(data, size)) {
    munmap(data, size);
    return false;
  }
  file->data = static_cast<const unsigned char*>(data);
  file->size = size;
  file->system = data;
  return true;
}

void unmapFile(MappedFile* file) {
  if (file->system != nullptr) munmap(file->system, file->size);
  *file = MappedFile();
}
