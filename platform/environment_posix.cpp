// POSIX side of the environment, the command line, per-user state and the
// console. Names and texts are bytes as the system holds them.
#include "platform.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

bool environmentValue(const char* name, std::string* value) {
  const char* text = name == nullptr ? nullptr : std::getenv(name);
  if (text == nullptr) return false;
  if (value != nullptr) *value = text;
  return true;
}

std::vector<std::string> programArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void putText(const char* text, FILE* stream) {
  if (text != nullptr && stream != nullptr) std::fputs(text, stream);
}

bool stateBesideExecutable() { return false; }

bool standardStreamsAreTerminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::size_t standardErrorColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}
