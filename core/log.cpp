#include "core/log.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <cstring>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace {

// The message log of the run in progress: the one sink every layer writes
// its messages to, as a build tool's error reporting is one function.
MessageLog* activeLog = nullptr;
PendingWork* pendingWork = nullptr;

constexpr std::size_t messageSize = messageRoom + 1;
constexpr std::size_t pathSize = 512;

bool endsWith(const char* text, const char* tail) {
  std::size_t length = std::strlen(text), tailLength = std::strlen(tail);
  return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

// Text files get ".txt" unless the name already holds it anywhere, or is a
// report or a DAT of its own kind. False when the path does not fit: a cut
// path could name another file.
bool addTextSuffix(char* path, std::size_t size, const char* baseName) {
  if (!appendText(path, size, baseName)) return false;
  if (endsWith(baseName, ".csv") || endsWith(baseName, ".dat")) return true;
  return containsText(baseName, ".txt") || appendText(path, size, ".txt");
}

bool endsWithSeparator(const char* path) {
  std::size_t length = std::strlen(path);
  return length > 0 && isPathSeparator(path[length - 1]);
}

}  // namespace

MessageLog::MessageLog(bool quiet, bool toFile, const RunFolders& folders)
    : quiet_(quiet), toFile_(toFile), folders_(folders), previous_(activeLog) {
  activeLog = this;
}

MessageLog::~MessageLog() {
  release();
  activeLog = previous_;
  // Said through the log before this one (the console at the end of a run).
  closeOutputFile(file_, folders_, "7800Msgs");
}

void MessageLog::write(const char* text) {
  if (holding_) {
    held_.emplace_back(text, false);
    return;
  }
  if (toFile_ && !opening_) {
    if (file_ == nullptr) {
      opening_ = true;
      file_ = openOutputFile(folders_, "7800Msgs", "a");
      opening_ = false;
    }
    if (file_ != nullptr) std::fputs(text, file_);
  }
  if (!quiet_) writeToConsole(text);
}

void MessageLog::writeToConsole(const char* text) {
  if (holding_) {
    held_.emplace_back(text, true);
    return;
  }
  if (statusLine_ != nullptr) statusLine_->clear();
  putText(text, stdout);
}

void MessageLog::release() {
  holding_ = false;
  releaseTo(holdMark());
}

void MessageLog::releaseTo(std::size_t mark) {
  std::size_t count = mark > releasedCount_ ? std::min(mark - releasedCount_, held_.size()) : 0;
  if (count == 0) return;
  std::vector<std::pair<std::string, bool>> out(std::make_move_iterator(held_.begin()),
                                                std::make_move_iterator(held_.begin() + count));
  held_.erase(held_.begin(), held_.begin() + count);
  releasedCount_ += count;
  bool holding = holding_;
  holding_ = false;
  for (const auto& [text, consoleOnly] : out) {
    if (consoleOnly) {
      writeToConsole(text.c_str());
    } else {
      write(text.c_str());
    }
  }
  holding_ = holding;
}

MessageLog* activeMessageLog() { return activeLog; }

void setPendingWork(PendingWork* work) { pendingWork = work; }

void finishPendingWork() {
  // Its own messages come out while it finishes: it is let go first, and
  // set again by the next work begun.
  PendingWork* work = pendingWork;
  if (work == nullptr) return;
  pendingWork = nullptr;
  work->finishPending();
}

void writeToConsole(const char* text) {
  finishPendingWork();
  if (activeLog != nullptr) {
    activeLog->writeToConsole(text);
  } else {
    putText(text, stdout);
  }
}

// A message cut by the buffer keeps whole characters, says it was cut and
// keeps its line end.
void markCut(char (&text)[messageSize], bool lineEnd) {
  const char* tail = lineEnd ? "\xE2\x80\xA6\n" : "\xE2\x80\xA6";  // "…"
  std::size_t keep = messageSize - 1 - std::strlen(tail);
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::strcpy(text + keep, tail);
}

void logMessage(const char* format, ...) {
  char text[messageSize];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n >= 0 && static_cast<std::size_t>(n) >= sizeof text) {
    // Formatted once more whole, only to see how it ends.
    std::string whole(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&whole[0], whole.size(), format, again);
    markCut(text, whole[static_cast<std::size_t>(n) - 1] == '\n');
  }
  va_end(again);
  if (n < 0) return;
  finishPendingWork();
  if (activeLog != nullptr) {
    activeLog->write(text);
  } else {
    putText(text, stdout);
  }
}

bool composeOutputPath(const RunFolders& folders, const char* baseName, bool fallback, char* path,
                       std::size_t size) {
  if (containsText(baseName, ".db")) {
    // A path that does not fit is refused rather than cut: a cut path could
    // name another file. Without a folder there is no path: never the root.
    return folders.database[0] != '\0' && formatText(path, size, "%s%s", folders.database, baseName);
  }
  // Without a current folder the run stops before it writes anything; not
  // the root in its place, and not the fallback either.
  if (folders.start[0] == '\0') return false;
  if (fallback) {
    // Without such a folder there is no fallback, and never the root.
    std::string folder = textFallbackFolder();
    if (folder.empty() || !copyText(path, size, folder.c_str())) return false;
  } else {
    copyText(path, size, folders.start);
    if (!endsWithSeparator(folders.start)) appendText(path, size, pathSeparator);
  }
  return addTextSuffix(path, size, baseName);
}

FILE* openOutputFile(const RunFolders& folders, const char* baseName, const char* mode) {
  char path[pathSize];
  bool isDatabase = containsText(baseName, ".db");
  if (composeOutputPath(folders, baseName, false, path, sizeof path)) {
    if (FILE* file = openFile(path, mode)) return file;
  }
  if (isDatabase || !composeOutputPath(folders, baseName, true, path, sizeof path)) return nullptr;
  FILE* file = openFile(path, mode);
  if (file != nullptr) logMessage("Using default log: %s\n", path);
  return file;
}

std::string outputPathOf(const RunFolders& folders, const char* baseName) {
  char path[pathSize];
  if (!composeOutputPath(folders, baseName, false, path, sizeof path)) return baseName;
  return path;
}

bool closeOutputFile(FILE* file, const RunFolders& folders, const char* baseName) {
  if (file == nullptr) return true;
  bool written = !std::ferror(file);
  written = std::fclose(file) == 0 && written;
  if (!written) {
    std::string reason = lastErrorText();
    logMessage("Cannot write %s: %s\n", outputPathOf(folders, baseName).c_str(), reason.c_str());
  }
  return written;
}
