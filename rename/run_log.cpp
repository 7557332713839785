/*
 * Keeps an undo log for each run: a numbered run folder per run, under a folder keyed by the
 * CRC-32 of the start folder, inside the database folder. begin must come first; it makes the
 * folders, drops the oldest runs, opens the log, writes a 'B' line and copies each output file
 * beside it, one 'S' line each. The move, folder and purge calls then add one line each, flushed
 * as written, and finish records the outputs' final sizes and CRCs as 'W' lines before an 'E' line
 * closes the log. readRunLog parses the same line format back, stopping at the first line it
 * cannot read whole.
 */
#include "rename/run_log.h"

#include <algorithm>
#include <cstring>

#include "core/build_constants.h"
#include "core/crc32.h"
#include "core/log.h"
#include "core/text.h"
#include "rename/record_fields.h"
#include "romdb/collection_database.h"

namespace {

// The log set through setActiveRunLog; a RunLog being destroyed clears it when it is that log.
RunLog* active = nullptr;

// Runs kept per collection folder: the oldest beyond go when a run begins.
constexpr std::size_t keptRuns = 10;

// The files a run writes or adds to in its start folder: whatever a run
// changes there, undo puts back.
constexpr const char* outputNames[] = {
    "7800Have.txt", "7800Miss.txt", "7800DupesG.txt", "7800DupesL.txt", "7800Scan.txt",   "7800Log.txt",
    "7800Msgs.txt", "Nuvo_ZIP.txt", "Nuvo_RAR.txt",   "Nuvo_7Z.txt",    "7800Report.csv", "7800Miss.dat",
};

// Parses one line as write lays it out: the kind character, six numbers (size, CRC, volume, index,
// identity size, modified time), the from and to paths, then a newline. False when a field is
// missing, the CRC does not fit 32 bits, or the newline is absent.
bool takeLine(const std::string& text, std::size_t* at, RunLogLine* line) {
  if (*at >= text.size()) return false;
  line->kind = text[(*at)++];
  std::uint64_t crc = 0, modified = 0;
  FileIdentity& id = line->identity;
  bool read = takeNumber(text, at, &line->size) && takeNumber(text, at, &crc) && takeNumber(text, at, &id.volume) &&
              takeNumber(text, at, &id.index) && takeNumber(text, at, &id.size) && takeNumber(text, at, &modified, true) &&
              takePath(text, at, &line->from) && takePath(text, at, &line->to);
  id.modified = static_cast<std::int64_t>(modified);
  line->crc = static_cast<std::uint32_t>(crc);
  // A line cut short by a kill ends the reading.
  if (!read || crc > 0xffffffffu || *at >= text.size() || text[*at] != '\n') return false;
  ++*at;
  return true;
}

// Appends the file's bytes to *text; false when it cannot be opened or a read error occurred.
bool readWhole(const std::string& path, std::string* text) {
  FILE* file = openFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  char piece[8192];
  std::size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) text->append(piece, got);
  bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

// True only when every byte was written, synced and the file closed without error.
bool copyWhole(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!readWhole(from, &bytes)) return false;
  FILE* file = openFile(to.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = syncFile(file) && written;
  return std::fclose(file) == 0 && written;
}

// Run folders are named only in digits; an empty name does not qualify.
bool allDigits(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string withSeparator(const std::string& folder) {
  return !folder.empty() && isPathSeparator(folder.back()) ? folder : folder + pathSeparator;
}

// An existing folder counts as made; anything else of that name does not.
bool makeFolder(const std::string& path) {
  return createFolderAt(path.c_str()) != FolderResult::Failed && isFolder(path.c_str());
}

// A run folder with everything in it (its log and saved files).
void removeRunFolder(const std::string& folder) {
  // Removes each listed entry, then the emptied folder.
  std::vector<DirEntry> entries;
  listFolder(folder.c_str(), &entries);
  for (const DirEntry& entry : entries) removeFile((withSeparator(folder) + entry.name).c_str());
  removeEmptyFolder(folder.c_str());
}

}  // namespace

// Collapses each "/./" in the absolute path to one separator; searching again from the same spot
// also catches chains, so "/a/././b" becomes "/a/b".
std::string fullPathOf(const std::string& path) {
  std::string full = absolutePathOf(path);
  std::string dot = std::string(pathSeparator) + "." + pathSeparator;
  for (std::size_t at = full.find(dot); at != std::string::npos; at = full.find(dot, at)) {
    full.erase(at, dot.size() - 1);
  }
  return full;
}

// Empty when the database or start folder is unset, and begin then keeps no log. The key is the
// start folder's CRC-32 in eight hex digits, so the result always ends in those nine characters,
// key and separator.
std::string runLogsFolder(const RunFolders& folders) {
  if (folders.database[0] == '\0' || folders.start[0] == '\0') return "";
  char key[9];
  std::uint32_t crc = crc32Of(folders.start, std::strlen(folders.start));
  formatText(key, sizeof key, "%08x", static_cast<unsigned>(crc));
  return std::string(folders.database) + programName + ".runs" + pathSeparator + key + pathSeparator;
}

std::vector<std::string> runFoldersOf(const std::string& logsFolder) {
  std::vector<DirEntry> entries;
  std::vector<std::string> folders;
  if (logsFolder.empty() || !listFolder(logsFolder.c_str(), &entries)) return folders;
  for (const DirEntry& entry : entries) {
    if (entry.isDirectory && allDigits(entry.name)) folders.push_back(entry.name);
  }
  // Numbered with leading zeros: their order is their names'.
  std::sort(folders.begin(), folders.end());
  // Each name becomes a full folder path ending in a separator.
  for (std::string& folder : folders) folder = logsFolder + folder + pathSeparator;
  return folders;
}

std::vector<RunLogLine> readRunLog(const std::string& runFolder) {
  std::vector<RunLogLine> lines;
  std::string text;
  if (!readWhole(runFolder + runLogName, &text)) return lines;
  // Reading stops at the first incomplete line, so a log cut short by a kill yields the lines
  // before it.
  std::size_t at = 0;
  RunLogLine line;
  while (takeLine(text, &at, &line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> outputFilesOf(const RunFolders& folders, const std::string& databaseName) {
  std::vector<std::string> paths;
  std::string start = withSeparator(folders.start);
  for (const char* name : outputNames) paths.push_back(start + name);
  // The database file is included only with both a database folder and a name; begin passes an
  // empty name for runs without a database.
  if (folders.database[0] != '\0' && !databaseName.empty()) paths.push_back(folders.database + databaseName);
  return paths;
}

RunLog* activeRunLog() { return active; }

void setActiveRunLog(RunLog* log) { active = log; }

RunLog::~RunLog() {
  if (active == this) active = nullptr;
  if (file_ != nullptr) std::fclose(file_);
}

bool RunLog::begin(const RunState& run, const std::string& databaseName) {
  run_ = &run;
  databaseName_ = run.noDatabase ? "" : databaseName;
  std::string logs = runLogsFolder(run.folders);
  if (logs.empty() || !prepareDatabaseFolder(run.folders)) return false;
  // Dropping the key and its separator leaves the ".runs" folder, which must exist before the
  // keyed one can be made.
  std::string runs = logs.substr(0, logs.size() - 9);
  if (!makeFolder(runs) || !makeFolder(logs)) {
    logMessage("Cannot keep a run log in %s: this run cannot be undone\n", logs.c_str());
    return false;
  }
  std::vector<std::string> older = runFoldersOf(logs);
  unsigned long next = 1;
  if (!older.empty()) {
    // The last run folder's bare number: ".../000007/" gives "000007", so this run is 8, written
    // "000008".
    std::string last = older.back().substr(logs.size(), older.back().size() - logs.size() - 1);
    next = std::strtoul(last.c_str(), nullptr, 10) + 1;
  }
  // Keeps at most nine older runs, removing the oldest first, so with this one ten remain.
  while (older.size() >= keptRuns) {
    removeRunFolder(older.front());
    older.erase(older.begin());
  }
  char number[16];
  formatText(number, sizeof number, "%06lu", next);
  folder_ = logs + number + pathSeparator;
  if (!makeFolder(folder_) || (file_ = openFile((folder_ + runLogName).c_str(), "wb")) == nullptr) {
    logMessage("Cannot keep a run log in %s: this run cannot be undone\n", folder_.c_str());
    return false;
  }
  // The 'B' line holds the start folder and the database name as passed in, even when this run
  // keeps no database.
  RunLogLine begin;
  begin.kind = 'B';
  begin.from = run.folders.start;
  begin.to = databaseName;
  write(begin);
  saveOutputs();
  sync();
  return true;
}

// Each output file as it is, copied beside the log; one that is not there
// is recorded as none.
void RunLog::saveOutputs() {
  // Copies are named saved1, saved2, ... in the run folder. A path that is missing or not a
  // regular file still gets an 'S' line with an empty to; a failed copy gets no line at all.
  int saved = 0;
  for (const std::string& path : outputFilesOf(run_->folders, databaseName_)) {
    RunLogLine line;
    line.kind = 'S';
    line.from = path;
    FileFacts facts;
    std::string reason;
    if (fileFacts(path.c_str(), &facts, &reason) && facts.kind == FileKind::Regular) {
      line.to = folder_ + "saved" + std::to_string(++saved);
      if (!copyWhole(path, line.to) || !fileSizeAndCrc(line.to, &line.size, &line.crc)) {
        logMessage("Cannot save %s for undo: undo will leave it as this run leaves it\n", path.c_str());
        continue;
      }
    }
    write(line);
  }
}

// Nothing is written once the file is closed. Numbers go in decimal, space-separated, before the
// two path fields.
void RunLog::write(const RunLogLine& line) {
  if (file_ == nullptr) return;
  const FileIdentity& id = line.identity;
  std::string text(1, line.kind);
  for (std::uint64_t number : {line.size, std::uint64_t{line.crc}, id.volume, id.index, id.size}) {
    text += " " + std::to_string(number);
  }
  text += " " + std::to_string(id.modified) + pathField(line.from) + pathField(line.to) + "\n";
  std::fwrite(text.data(), 1, text.size(), file_);
  // Handed to the system at once: a killed run has written it.
  std::fflush(file_);
}

void RunLog::beforeFolder(const std::string& path) {
  RunLogLine line;
  line.kind = 'F';
  line.from = fullPathOf(path);
  write(line);
}

// The kind comes from the caller; the size and CRC are of the file still at from, read before it
// moves.
void RunLog::beforeMove(char kind, const std::string& from, const std::string& to) {
  RunLogLine line;
  line.kind = kind;
  line.from = fullPathOf(from);
  line.to = fullPathOf(to);
  fileSizeAndCrc(from, &line.size, &line.crc);
  write(line);
}

// Records the identity of whatever is at to once the move is done.
void RunLog::afterMove(const std::string& to) {
  RunLogLine line;
  line.kind = 'D';
  line.to = fullPathOf(to);
  fileIdentityAt(to.c_str(), &line.identity);
  write(line);
}

void RunLog::purged(const std::string& path, std::uint64_t size, std::uint32_t crc) {
  RunLogLine line;
  line.kind = 'X';
  line.from = fullPathOf(path);
  line.size = size;
  line.crc = crc;
  write(line);
}

void RunLog::sync() {
  if (file_ != nullptr) syncFile(file_);
}

// A 'W' line's to is set only when that output's size and CRC could be read. After the 'E' line is
// synced the file is closed, so later writes do nothing.
void RunLog::finish() {
  if (file_ == nullptr) return;
  for (const std::string& path : outputFilesOf(run_->folders, databaseName_)) {
    RunLogLine line;
    line.kind = 'W';
    line.from = path;
    if (fileSizeAndCrc(path, &line.size, &line.crc)) line.to = path;
    write(line);
  }
  RunLogLine end;
  end.kind = 'E';
  write(end);
  sync();
  std::fclose(file_);
  file_ = nullptr;
}
