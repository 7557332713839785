// Messages and output files.
//
// Every message goes through logMessage, which writes through the message
// log of the run in progress (MessageLog): to standard output unless quiet,
// and to the message log "7800Msgs.txt" when logmsgs is on. Outside a run
// (and before its options are known) messages go to standard output. Every
// text report and log, and the collection database, is opened through
// openOutputFile, which picks the folder of the run's RunFolders and adds
// ".txt".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"

// The format checks of the build's own printf family: the Windows build
// uses mingw's GNU-compatible printf and names it gnu_printf (CMake sets it).
#ifndef NUVO_PRINTF_FORMAT
#define NUVO_PRINTF_FORMAT printf
#endif

/// The longest message that reaches the console and the log whole.
constexpr std::size_t messageRoom = 511;

/// printf-style message. Formatted into messageRoom bytes; longer text is
/// cut where a character begins and ends in "…", with its line end when it
/// had one, so that no message runs on into the next.
/// Text from outside (file names, arguments) is only ever an argument of
/// "%s", never the format.
void logMessage(const char* format, ...) __attribute__((format(NUVO_PRINTF_FORMAT, 1, 2)));

/// A line drawn on the console and redrawn in place (the progress of a
/// walk): it is cleared before anything else reaches the console, so that
/// the two never mix.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void clear() = 0;
};

/// Work begun beside the walk whose messages and output are still to come
/// (an image whose hashes are computed while the next file is read): it is
/// finished before any other message reaches the console or the log, so
/// that everything comes out in the order of the files.
class PendingWork {
 public:
  virtual ~PendingWork() = default;
  virtual void finishPending() = 0;
};

/// The pending work of the walk in progress, or null: set when work is
/// begun, let go once it is finished.
void setPendingWork(PendingWork* work);
/// Finishes the pending work now, if any.
void finishPendingWork();

/// Writes text to the console as a message would reach it, but not to the
/// message log (the changes log's echo, a join's part lengths).
void writeToConsole(const char* text);

/// Where the messages of one run go. While one lives, logMessage writes
/// through it; the one made before it takes over again when it ends, so
/// runs (and tests) nest without sharing a log file. The message log file
/// is opened at the first message and closed with the object.
class MessageLog {
 public:
  MessageLog(bool quiet, bool toFile, const RunFolders& folders);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  void write(const char* text);
  void writeToConsole(const char* text);

  /// The status line shown on the console while it lives (or null).
  void setStatusLine(StatusLine* line) { statusLine_ = line; }

  /// From hold() on, messages are kept back, in order, until release()
  /// lets them all out: work finished later (an archive compressed beside
  /// the walk) says its part first, so every message comes out in the
  /// order of the files, as if nothing had run beside.
  void hold() { holding_ = true; }
  void release();
  /// Lets new messages out at once while the ones held stay back: the work
  /// finished late says its part ahead of what was held after it started.
  void pause() { holding_ = false; }
  /// How many messages were held in all so far: a mark to release up to.
  std::size_t holdMark() const { return releasedCount_ + held_.size(); }
  /// Lets out the held messages before `mark`, in order; the rest stay
  /// held, and holding goes on as it was.
  void releaseTo(std::size_t mark);

 private:
  bool quiet_;
  bool toFile_;
  const RunFolders& folders_;
  FILE* file_ = nullptr;
  bool opening_ = false;  // the fallback notice must not reopen the log
  StatusLine* statusLine_ = nullptr;
  bool holding_ = false;
  // What was kept back: each piece, and whether it goes to the console only.
  std::vector<std::pair<std::string, bool>> held_;
  std::size_t releasedCount_ = 0;  // held messages let out so far
  MessageLog* previous_;
};

/// The message log of the run in progress, or null outside a run.
MessageLog* activeMessageLog();

/// Opens an output file by base name. Names containing ".db" go to the
/// database folder unchanged; others go to the start folder with ".txt"
/// added (unless the name already holds ".txt", or ends in ".csv" or
/// ".dat") and fall back to
/// textFallbackFolder (the root of drive C; the home folder on POSIX) with
/// the notice "Using default log: %s\n" naming the path. Returns nullptr
/// when nothing opens.
FILE* openOutputFile(const RunFolders& folders, const char* baseName, const char* mode);

/// The path openOutputFile uses for a base name: in the start folder (or,
/// with `fallback`, textFallbackFolder), or the database folder for ".db"
/// names. False when the path does not fit `size`, or when the database
/// folder (for ".db" names), the start folder (for the others, fallback
/// included) or the fallback folder is empty.
bool composeOutputPath(const RunFolders& folders, const char* baseName, bool fallback, char* path,
                       std::size_t size);

/// The path openOutputFile tries first for a base name, for messages: the
/// bare name when there is no such path.
std::string outputPathOf(const RunFolders& folders, const char* baseName);

/// Closes a file opened by openOutputFile for writing or appending; when
/// what was written did not all reach it (a full disk), says so: "Cannot
/// write PATH: REASON". False then.
bool closeOutputFile(FILE* file, const RunFolders& folders, const char* baseName);
