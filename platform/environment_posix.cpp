// POSIX side of the environment, per-user state and console questions.
#include "platform.h"

#include <unistd.h>

#include <cstdlib>

bool environmentValue(const char* name, std::string* value) {
  const char* text = name == nullptr ? nullptr : std::getenv(name);
  if (text == nullptr) return false;
  if (value != nullptr) *value = text;
  return true;
}

bool stateBesideExecutable() { return false; }

bool standardStreamsAreTerminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
