// Win32 side of the environment, per-user state and console questions.
#include "platform.h"

#include <windows.h>

namespace {

// A console handle, not merely a character device: the NUL device is one
// too, and nobody answers a prompt there.
bool isConsole(DWORD which) {
  DWORD mode = 0;
  HANDLE handle = GetStdHandle(which);
  return handle != NULL && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool environmentValue(const char* name, std::string* value) {
  if (name == nullptr) return false;
  DWORD needed = GetEnvironmentVariableA(name, NULL, 0);
  if (needed == 0) return false;  // not set
  std::string text(needed, '\0');
  DWORD length = GetEnvironmentVariableA(name, &text[0], needed);
  if (length >= needed) return false;  // changed between the two calls
  text.resize(length);
  if (value != nullptr) *value = text;
  return true;
}

bool stateBesideExecutable() { return true; }

bool standardStreamsAreTerminals() { return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE); }

bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }
