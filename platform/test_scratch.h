// Test helpers for the platform tests: whole-file reads and writes by native
// path, and runs in a child process. Their folders are TempFolders.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

inline void putFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

/// The file's bytes, or "<missing>" when it cannot be opened.
inline std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Runs `body` in a child process and gives its result (0 to 127), or -1
/// when the child could not run or died. For limits and identities that
/// must not touch the test process itself.
template <typename Body>
int runInChild(Body body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body() & 0x7f);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/// Runs `body` where permission bits apply: in this process when not root,
/// else in a child switched to the user "nobody" (65534). -1 when that
/// switch is refused (then the caller skips).
template <typename Body>
int runUnprivileged(Body body) {
  if (geteuid() != 0) return body();
  int result = runInChild([&body] {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 127;
    return body();
  });
  return result == 127 ? -1 : result;
}
