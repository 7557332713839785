// POSIX side of the platform layer: folders, plain file operations and the
// (silent) information box. Paths, directory listing and the no-replace
// move live in paths_posix.cpp, listing_posix.cpp and move_posix.cpp.
#include "platform.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

namespace {

bool copyOut(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool getCurrentFolder(char* buffer, std::size_t size) {
  return buffer != nullptr && size > 0 && getcwd(buffer, size) != nullptr;
}

std::string absolutePathOf(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (!getCurrentFolder(here, sizeof here)) return std::string();
  return std::string(here) + "/" + path;
}

bool setCurrentFolder(const char* path) {
  return path != nullptr && chdir(path) == 0;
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
  return from != nullptr && to != nullptr && !changesForbidden() && std::rename(from, to) == 0;
}

bool removeFile(const char* path) { return path != nullptr && !changesForbidden() && unlink(path) == 0; }

bool syncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

FILE* openFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  if (changesForbidden() && isWritingMode(mode)) return nullptr;
  return std::fopen(path, mode);
}

// No dialog here, so no thread to show it either (a thread's start is a
// fair share of a short run): the box counts as closed at once, and runs
// never block on it.
bool startInfoBox(const char* /*text*/, const char* /*title*/, std::atomic<bool>* open,
                  unsigned long* /*errorCode*/) {
  open->store(false);
  return true;
}

namespace {

struct WorkCall {
  void (*work)(void*);
  void* argument;
  pthread_t thread;
};

void* runWorkCall(void* call) {
  WorkCall* c = static_cast<WorkCall*>(call);
  c->work(c->argument);
  return nullptr;
}

}  // namespace

bool startWorkThread(WorkThread* thread, void (*work)(void*), void* argument) {
  WorkCall* call = new (std::nothrow) WorkCall{work, argument, pthread_t()};
  if (call == nullptr) return false;
  if (pthread_create(&call->thread, nullptr, runWorkCall, call) != 0) {
    delete call;
    return false;
  }
  thread->system = call;
  return true;
}

void joinWorkThread(WorkThread* thread) {
  WorkCall* call = static_cast<WorkCall*>(thread->system);
  if (call == nullptr) return;
  pthread_join(call->thread, nullptr);
  delete call;
  thread->system = nullptr;
}

unsigned processorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1u : static_cast<unsigned>(count);
}

void sleepMilliseconds(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
