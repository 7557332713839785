// Win32 side of the environment, the command line, per-user state and the
// console. The system holds all of them as UTF-16; the program sees UTF-8.
#include "platform.h"

#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>

#include "wide_text_win32.h"

namespace {

// A console handle, not merely a character device: the NUL device is one
// too, and nobody answers a prompt there.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != NULL && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool isConsole(DWORD which) { return isConsole(GetStdHandle(which)); }

// The words of the system's command line; false when it cannot be had
// whole as UTF-8.
bool wideArguments(std::vector<std::string>* words) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == NULL) return false;
  bool whole = true;
  for (int i = 0; i < count && whole; ++i) {
    words->emplace_back();
    whole = utf8FromWide(wide[i], std::wcslen(wide[i]), &words->back());
  }
  LocalFree(wide);
  return whole;
}

// Writes a wide text to a console; false when the console took none of it.
// A piece never ends between the two halves of a surrogate pair.
bool writeConsole(HANDLE console, const std::wstring& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t piece = text.size() - done;
    if (piece > 8192) piece = IS_HIGH_SURROGATE(text[done + 8191]) ? 8191 : 8192;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(piece), &written, NULL) || written == 0) {
      return done > 0;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool environmentValue(const char* name, std::string* value) {
  WideName wideName(name);
  if (!wideName) return false;
  DWORD needed = GetEnvironmentVariableW(wideName.get(), NULL, 0);
  if (needed == 0) return false;  // not set
  std::wstring text(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(wideName.get(), &text[0], needed);
  if (length >= needed) return false;  // changed between the two calls
  std::string utf8;
  if (!utf8FromWide(text.data(), length, &utf8)) return false;
  if (value != nullptr) *value = utf8;
  return true;
}

std::vector<std::string> programArguments(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // The counts differ only if the runtime read the line otherwise; its
  // words are then the ones the program was started with.
  if (wideArguments(&words) && words.size() == static_cast<std::size_t>(argc)) return words;
  words.assign(argv, argv + argc);
  return words;
}

void putText(const char* text, FILE* stream) {
  if (text == nullptr || stream == nullptr) return;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (isConsole(handle)) {
    // What the runtime still holds goes first, so the order stays.
    std::fflush(stream);
    if (writeConsole(handle, wideForDisplay(text, std::strlen(text)))) return;
  }
  std::fputs(text, stream);
}

bool stateBesideExecutable() { return true; }

bool standardStreamsAreTerminals() { return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE); }

bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

std::size_t standardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}
