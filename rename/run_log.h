// The run log: what a run that changes the tree did to it, change by
// change, so that `undo` can take the run back. Each change is a line
// written before it is made (what moves where, with the size and CRC-32 of
// what moves), and a second line once it was made (the identity of the
// file where it arrived): a run killed between the two leaves a line that
// undo checks against the tree. The files a run rewrites or adds to in its
// start folder, and the collection database, are copied into the log's
// folder before the walk, so that undo can put them back.
//
// Kept in the state folder, one folder of runs per collection folder
// ("Nuvo7800.runs/" and the CRC-32 of the start folder's path), the last
// ten runs of each. Made durable with the ownership journal, at the end of
// each folder of the walk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/platform.h"

/// One line of a run log:
///  'B' the run began; `from` is its start folder, `to` the file name of
///      its database;
///  'F' the run is about to make the folder `from`;
///  'M' a file is about to move from `from` to `to`;
///  'N' an archive the run made is about to be put in place at `to`;
///  'R' a source the run packed is about to move to the trash, at `to`;
///  'X' a source the run packed was removed for good ("purge");
///  'D' the change of the line before was made: `identity` is the file's
///      at `to`;
///  'S' the output file `from` as it was before the run: saved at `to`
///      (empty: there was none);
///  'W' the output file `from` as the run left it (`to` empty: none);
///  'E' the run ended by itself.
/// `size` and `crc` are those of the file that moves (M, N, R), is removed
/// (X), was saved (S) or was left (W).
struct RunLogLine {
  char kind = 0;
  std::string from;
  std::string to;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  FileIdentity identity;
};

/// The absolute path of `path`, without "." folders in it ("a/./b" is
/// "a/b"): one file has one such path.
std::string fullPathOf(const std::string& path);


/// The folder that holds the run logs of the run's start folder (ending
/// with a separator); empty without a state folder.
std::string runLogsFolder(const RunFolders& folders);

/// The numbered run folders of `logsFolder`, oldest first.
std::vector<std::string> runFoldersOf(const std::string& logsFolder);

/// The lines of the run log in `runFolder` (a line cut by a kill ends the
/// reading).
std::vector<RunLogLine> readRunLog(const std::string& runFolder);

/// The name of the file a run folder holds once its run was undone.
constexpr const char* undoneMarkName = "undone";
/// The name of a run folder's log.
constexpr const char* runLogName = "log";

class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  /// Starts the log of a run in its own folder, saves the output files and
  /// the database, and lets the oldest runs beyond ten go. False (after a
  /// message) when there is no state folder or it cannot be written: the
  /// run goes on, and cannot be undone.
  bool begin(const RunState& run, const std::string& databaseName);

  void beforeFolder(const std::string& path);
  /// `kind`: 'M', 'N' or 'R'.
  void beforeMove(char kind, const std::string& from, const std::string& to);
  void afterMove(const std::string& to);
  void purged(const std::string& path, std::uint64_t size, std::uint32_t crc);
  /// Hands what was written to the disk.
  void sync();
  /// Records the output files as the run left them, and the end.
  void finish();

 private:
  void write(const RunLogLine& line);
  void saveOutputs();

  const RunState* run_ = nullptr;
  std::string databaseName_;
  std::string folder_;
  FILE* file_ = nullptr;
};

/// The run log of the run in progress, or null (no run that changes the
/// tree, or no log can be kept).
RunLog* activeRunLog();
void setActiveRunLog(RunLog* log);

/// The files a run writes or adds to in its start folder, and the
/// database `databaseName`, by the paths they have (absolute).
std::vector<std::string> outputFilesOf(const RunFolders& folders, const std::string& databaseName);
