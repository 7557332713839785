// POSIX paths: "/" separates, and the two fixed places of the program (the
// fallback for text files and the collect folder) are in the user's home
// folder.
#include "platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

const char pathSeparator[] = "/";

bool isPathSeparator(char c) { return c == '/'; }

namespace {

// $HOME, else the home folder of the user's account. Only an absolute
// folder counts: the walk changes folders, so a relative one would move
// with it. Empty when there is none.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* account = getpwuid(getuid());
    home = account != nullptr ? account->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return std::string();
  std::string folder(home);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

}  // namespace

std::string textFallbackFolder() { return homeFolder(); }

std::string collectFolder() {
  std::string home = homeFolder();
  return home.empty() ? home : home + "temp/";
}
