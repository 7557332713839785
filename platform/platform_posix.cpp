// POSIX side of the platform layer: path translation, folders, plain file
// operations and the (silent) information box. Directory listing and the
// no-replace move live in listing_posix.cpp and move_posix.cpp.
#include "platform.h"

#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The folder that stands in for the root of a drive: the user's home.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* pw = getpwuid(getuid());
    home = (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "/";
  }
  std::string folder(home);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithDrive(const char* path) {
  return isLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool copyOut(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

void* infoBoxThread(void* open) {
  // No dialog here: the box counts as closed at once so runs never block.
  static_cast<std::atomic<bool>*>(open)->store(false);
  return nullptr;
}

}  // namespace

std::string nativePath(const char* path) {
  if (path == nullptr) return std::string();
  std::string native;
  if (startsWithDrive(path)) {
    native = homeFolder();
    if (native != "/") native += '/';
    path += 3;
  }
  for (const char* p = path; *p != '\0'; ++p) native += (*p == '\\') ? '/' : *p;
  return native;
}

bool getCurrentFolder(char* buffer, std::size_t size) {
  return buffer != nullptr && size > 0 && getcwd(buffer, size) != nullptr;
}

bool setCurrentFolder(const char* path) {
  return path != nullptr && chdir(nativePath(path).c_str()) == 0;
}

bool enterFolder(const char* nativeName) { return nativeName != nullptr && chdir(nativeName) == 0; }

bool markCurrentFolder(FolderMark* mark) {
  struct stat st;
  if (mark == nullptr || stat(".", &st) != 0) return false;
  mark->volume = static_cast<std::uint64_t>(st.st_dev);
  mark->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool getExecutablePath(char* buffer, std::size_t size) {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved) == nullptr) {
    // A deleted or replaced executable: take the link's text as it stands.
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0) return false;
    resolved[n] = '\0';
  }
  return copyOut(std::string(resolved), buffer, size);
}

bool replaceFile(const char* from, const char* to) {
  return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool removeFile(const char* path) { return unlink(nativePath(path).c_str()) == 0; }

bool syncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

FILE* openFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(nativePath(path).c_str(), mode);
}

bool startInfoBox(const char* /*text*/, const char* /*title*/, std::atomic<bool>* open,
                  unsigned long* errorCode) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, infoBoxThread, open);
  pthread_attr_destroy(&attr);
  if (rc != 0 && errorCode != nullptr) *errorCode = static_cast<unsigned long>(rc);
  return rc == 0;
}

void sleepMilliseconds(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
