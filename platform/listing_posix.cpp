// POSIX directory search and folder creation.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Fills an entry from lstat data; a symbolic link is described by its
// target (size, folder or not) but keeps the link flag so the walk can
// refuse to follow links to folders.
bool describe(int dirFd, const char* path, const char* name, DirEntry* entry) {
  struct stat st;
  if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  entry->name = name;
  entry->isHidden = name[0] == '.';
  entry->isLink = S_ISLNK(st.st_mode);
  if (entry->isLink) {
    struct stat target;
    // A dangling link stays a zero-sized non-folder.
    if (fstatat(dirFd, path, &target, 0) == 0) st = target;
    else st.st_size = 0;
  }
  entry->isDirectory = S_ISDIR(st.st_mode);
  entry->isSpecial = !entry->isDirectory && !S_ISREG(st.st_mode) && !entry->isLink;
  entry->size = entry->isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
  entry->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// The kind of entry readdir tells, where the file system tells it: no call
// per file. The walk takes a file's size and identity from the handle it
// reads through, and skips links without looking where they lead.
bool describeFromListing(const dirent* d, DirEntry* entry) {
  if (d->d_type == DT_UNKNOWN) return false;
  entry->name = d->d_name;
  entry->isHidden = d->d_name[0] == '.';
  entry->isLink = d->d_type == DT_LNK;
  entry->isDirectory = d->d_type == DT_DIR;
  entry->isSpecial = !entry->isDirectory && !entry->isLink && d->d_type != DT_REG;
  entry->index = static_cast<std::uint64_t>(d->d_ino);
  return true;
}

bool isDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Reads every entry of an open folder stream, and closes it.
void readEntries(DIR* dir, std::vector<DirEntry>* entries) {
  int fd = dirfd(dir);
  // A read error part-way ends the folder with what was read so far; the
  // walk must never see an entry twice, and a partial folder is still used.
  while (dirent* d = readdir(dir)) {
    if (isDotOrDotDot(d->d_name)) continue;
    DirEntry entry;
    // An entry removed since readdir saw it is simply left out.
    if (describeFromListing(d, &entry) || describe(fd, d->d_name, d->d_name, &entry)) entries->push_back(entry);
  }
  closedir(dir);
}

}  // namespace

bool listFolder(const char* folder, std::vector<DirEntry>* entries) {
  entries->clear();
  if (folder == nullptr) return false;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return false;
  readEntries(dir, entries);
  return true;
}

bool listEnteredFolder(OpenedFolder* folder, std::vector<DirEntry>* entries) {
  entries->clear();
  auto* fd = static_cast<int*>(folder->system);
  DIR* dir = fd != nullptr ? fdopendir(*fd) : nullptr;
  if (dir == nullptr) {
    closeOpenedFolder(folder);
    return false;
  }
  // The stream owns the descriptor from here on, and closes it.
  delete fd;
  folder->system = nullptr;
  readEntries(dir, entries);
  return true;
}

bool findEntry(const char* name, DirEntry* entry) {
  if (name == nullptr) return false;
  std::string path(name);
  // "7800Ren/" names the folder 7800Ren (an empty pattern folder gives it).
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return false;
  *entry = DirEntry();
  return describe(AT_FDCWD, path.c_str(), base.c_str(), entry);
}

FolderResult createFolderAt(const char* path) {
  if (path == nullptr || changesForbidden()) return FolderResult::Failed;
  if (mkdir(path, 0777) == 0) return FolderResult::Created;
  return errno == EEXIST ? FolderResult::AlreadyExists : FolderResult::Failed;
}

bool removeEmptyFolder(const char* path) { return path != nullptr && !changesForbidden() && rmdir(path) == 0; }
