#include "core/log.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

FILE* messageLog = nullptr;
bool openingMessageLog = false;  // the fallback notice must not reopen the log

constexpr std::size_t messageSize = 512;
constexpr std::size_t pathSize = 512;

void writeMessage(const char* text) {
  if (runOptions.logMessages && !openingMessageLog) {
    if (messageLog == nullptr) {
      openingMessageLog = true;
      messageLog = openOutputFile("7800Msgs", "a");
      openingMessageLog = false;
    }
    if (messageLog != nullptr) std::fputs(text, messageLog);
  }
  if (!runOptions.quiet) std::fputs(text, stdout);
}

// Text files get ".txt" unless the name already holds it anywhere. False
// when the path does not fit: a cut path could name another file.
bool addTextSuffix(char* path, std::size_t size, const char* baseName) {
  if (!appendText(path, size, baseName)) return false;
  return containsText(baseName, ".txt") || appendText(path, size, ".txt");
}

bool endsWithSeparator(const char* path) {
  std::size_t length = std::strlen(path);
  return length > 0 && isPathSeparator(path[length - 1]);
}

}  // namespace

void logMessage(const char* format, ...) {
  char text[messageSize];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer message at 511 characters.
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  writeMessage(text);
}

bool composeOutputPath(const char* baseName, bool fallback, char* path, std::size_t size) {
  if (containsText(baseName, ".db")) {
    // A path that does not fit is refused rather than cut: a cut path could
    // name another file. Without a folder there is no path: never the root.
    return databaseDir[0] != '\0' && formatText(path, size, "%s%s", databaseDir, baseName);
  }
  // Without a current folder the run stops before it writes anything; not
  // the root in its place, and not the fallback either.
  if (startDir[0] == '\0') return false;
  if (fallback) {
    // Without such a folder there is no fallback, and never the root.
    std::string folder = textFallbackFolder();
    if (folder.empty() || !copyText(path, size, folder.c_str())) return false;
  } else {
    copyText(path, size, startDir);
    if (!endsWithSeparator(startDir)) appendText(path, size, pathSeparator);
  }
  return addTextSuffix(path, size, baseName);
}

FILE* openOutputFile(const char* baseName, const char* mode) {
  char path[pathSize];
  bool isDatabase = containsText(baseName, ".db");
  if (composeOutputPath(baseName, false, path, sizeof path)) {
    if (FILE* file = openFile(path, mode)) return file;
  }
  if (isDatabase || !composeOutputPath(baseName, true, path, sizeof path)) return nullptr;
  FILE* file = openFile(path, mode);
  if (file != nullptr) logMessage("Using default log: %s\n", path);
  return file;
}

const char* outputPathOf(const char* baseName) {
  static char path[pathSize];
  if (!composeOutputPath(baseName, false, path, sizeof path)) copyText(path, sizeof path, baseName);
  return path;
}

void closeMessageLog() {
  if (messageLog != nullptr) std::fclose(messageLog);
  messageLog = nullptr;
}

const char* scanLogName() {
  static char name[32];
  formatText(name, sizeof name, "%s%s", systemCode, "Scan");
  return name;
}

const char* dupesDirName() {
  static char name[32];
  formatText(name, sizeof name, "%s%s", systemCode, "Dupes");
  return name;
}

const char* renDirName() {
  static char name[32];
  formatText(name, sizeof name, "%s%s", systemCode, "Ren");
  return name;
}
