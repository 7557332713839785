#include "rename/undo_run.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/build_constants.h"
#include "core/log.h"
#include "rename/record_fields.h"
#include "rename/run_log.h"

namespace {

struct Tally {
  std::size_t movedBack = 0;
  std::size_t removed = 0;
  std::size_t folders = 0;
  std::size_t restored = 0;
  std::size_t left = 0;
};

// A change of the log: the line written before it, and the line written
// once it was made (null when the run was killed in between).
struct Change {
  const RunLogLine* intent = nullptr;
  const RunLogLine* done = nullptr;
};

class Undo {
 public:
  Undo(RunState& run, const std::vector<RunLogLine>& lines) : run_(run), lines_(lines) {}
  void takeBack();
  const Tally& tally() const { return tally_; }

 private:
  std::string shown(const std::string& path) const;
  // Says that `path` is left as it is (the message is before, path, after).
  void leave(const char* before, const std::string& path, const char* after);
  void undoChange(const Change& change);
  void putBack(const Change& change);
  void undoFolder(const RunLogLine& line);
  void restoreOutputs();
  void clearLeftovers();
  void restoreOutput(const RunLogLine& saved, const RunLogLine* written);

  RunState& run_;
  const std::vector<RunLogLine>& lines_;
  Tally tally_;
};

bool exists(const std::string& path) {
  FileFacts facts;
  std::string reason;
  return fileFacts(path.c_str(), &facts, &reason);
}

bool holds(const std::string& path, std::uint64_t size, std::uint32_t crc) {
  FileFacts facts;
  std::string reason;
  std::uint64_t foundSize = 0;
  std::uint32_t foundCrc = 0;
  return fileFacts(path.c_str(), &facts, &reason) && facts.kind == FileKind::Regular && facts.size == size &&
         fileSizeAndCrc(path, &foundSize, &foundCrc) && foundSize == size && foundCrc == crc;
}

bool knownIdentity(const FileIdentity& identity) { return identity.volume != 0 || identity.index != 0; }

bool isChange(char kind) { return kind == 'M' || kind == 'N' || kind == 'R'; }

// Written beside the file, then put over it in one step.
bool copyOver(const std::string& from, const std::string& to) {
  FILE* in = openFile(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::string temporary = to + ".undo.tmp";
  FILE* out = openFile(temporary.c_str(), "wb");
  bool copied = out != nullptr;
  char piece[8192];
  std::size_t got = 0;
  while (copied && (got = std::fread(piece, 1, sizeof piece, in)) > 0) {
    copied = std::fwrite(piece, 1, got, out) == got;
  }
  copied = copied && std::ferror(in) == 0;
  std::fclose(in);
  if (out != nullptr) copied = syncFile(out) && std::fclose(out) == 0 && copied;
  if (copied && replaceFile(temporary.c_str(), to.c_str())) return true;
  removeFile(temporary.c_str());
  return false;
}

std::string Undo::shown(const std::string& path) const {
  std::string start = run_.folders.start;
  if (start.empty() || !isPathSeparator(start.back())) start += pathSeparator;
  return path.compare(0, start.size(), start) == 0 ? path.substr(start.size()) : path;
}

void Undo::leave(const char* before, const std::string& path, const char* after) {
  logMessage("%s%s%s", before, shown(path).c_str(), after);
  ++tally_.left;
  run_.failed = true;
}

// The tree first, newest change first; then the output files.
void Undo::takeBack() {
  std::vector<Change> changes;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const RunLogLine& line = lines_[i];
    if (!isChange(line.kind) && line.kind != 'F' && line.kind != 'X') continue;
    Change change{&line, nullptr};
    if (isChange(line.kind) && i + 1 < lines_.size() && lines_[i + 1].kind == 'D' && lines_[i + 1].to == line.to) {
      change.done = &lines_[i + 1];
    }
    changes.push_back(change);
  }
  // A killed run may have left what it was still writing in the folders it
  // made: gone before those folders can.
  if (lines_.back().kind != 'E') clearLeftovers();
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) undoChange(*change);
  restoreOutputs();
}

namespace {

// The run's own unfinished copies and archives ("~Nuvo7800-copy-...") in a
// folder and those below it, never through a link.
void removeUnfinishedCopies(const std::string& folder, int depth) {
  std::vector<DirEntry> entries;
  if (depth > 4 || !listFolder(folder.c_str(), &entries)) return;
  for (const DirEntry& entry : entries) {
    std::string path = folder + pathSeparator + entry.name;
    if (entry.isLink || entry.isSpecial) continue;
    if (entry.isDirectory && depth > 0) removeUnfinishedCopies(path, depth + 1);
    if (!entry.isDirectory && isUnfinishedCopyName(entry.name.c_str())) removeFile(path.c_str());
  }
}

}  // namespace

// What a killed run was still writing: copies and archives under their
// temporary names (in the folders it made, and beside the sources of a
// tidy run in place), the lists and database it was staging, and its
// journals, which would otherwise have the next run finish what the undo
// took back.
void Undo::clearLeftovers() {
  removeUnfinishedCopies(run_.folders.start, 4);
  for (const RunLogLine& line : lines_) {
    if (line.kind == 'F') removeUnfinishedCopies(line.from, 1);
    if (line.kind == 'S') removeFile((line.from + ".tmp").c_str());
  }
  const std::string& databaseName = lines_.front().to;
  if (run_.folders.database[0] == '\0' || databaseName.empty()) return;
  std::string database = std::string(run_.folders.database) + databaseName;
  removeFile((database + ".journal").c_str());
  removeFile((std::string(run_.folders.database) + programName + ".db.zips").c_str());
}

void Undo::undoChange(const Change& change) {
  const RunLogLine& line = *change.intent;
  if (line.kind == 'F') {
    undoFolder(line);
  } else if (line.kind == 'X') {
    leave("Cannot restore ", line.from, ": the run removed it for good (purge)\n");
  } else {
    putBack(change);
  }
}

// Only what the run left there goes back: the very file (its identity,
// where the log has it), of the size and CRC-32 it had.
void Undo::putBack(const Change& change) {
  const RunLogLine& line = *change.intent;
  bool identified = change.done != nullptr && knownIdentity(change.done->identity);
  bool same = holds(line.to, line.size, line.crc) && (!identified || sameFileAs(line.to.c_str(), change.done->identity));
  if (change.done == nullptr && (!same || exists(line.from))) return;  // killed before it was made
  if (!exists(line.to)) {
    leave("", line.to, " is gone: the run's change to it cannot be taken back\n");
    return;
  }
  if (!same) {
    leave("Leaving ", line.to, ": it changed since the run left it\n");
    return;
  }
  if (line.kind == 'N') {
    bool removed = identified ? removeReadFile(line.to.c_str(), change.done->identity) : removeFile(line.to.c_str());
    if (!removed) {
      leave("Cannot remove ", line.to, "\n");
      return;
    }
    logMessage("Removed %s, which the run made\n", shown(line.to).c_str());
    ++tally_.removed;
    return;
  }
  std::string reason;
  MoveResult result = identified ? moveReadFile(line.to.c_str(), line.from.c_str(), change.done->identity, &reason)
                                 : moveFile(line.to.c_str(), line.from.c_str());
  if (result == MoveResult::Moved) {
    logMessage("Moved %s back to %s\n", shown(line.to).c_str(), shown(line.from).c_str());
    ++tally_.movedBack;
  } else if (result == MoveResult::AlreadyExists || result == MoveResult::AccessDenied) {
    logMessage("Cannot move %s back: %s is taken\n", shown(line.to).c_str(), shown(line.from).c_str());
    ++tally_.left;
    run_.failed = true;
  } else {
    leave("Cannot move ", line.to, " back\n");
  }
}

void Undo::undoFolder(const RunLogLine& line) {
  if (!isFolder(line.from.c_str())) return;
  if (removeEmptyFolder(line.from.c_str())) {
    logMessage("Removed folder %s, which the run made\n", shown(line.from).c_str());
    ++tally_.folders;
  } else {
    logMessage("Keeping folder %s: it holds files the run did not put there\n", shown(line.from).c_str());
  }
}

void Undo::restoreOutputs() {
  std::map<std::string, const RunLogLine*> written;
  for (const RunLogLine& line : lines_) {
    if (line.kind == 'W') written[line.from] = &line;
  }
  for (const RunLogLine& line : lines_) {
    if (line.kind != 'S') continue;
    auto after = written.find(line.from);
    restoreOutput(line, after == written.end() ? nullptr : after->second);
  }
}

// An output file goes back to what it was, unless something other than the
// run has changed it since (a run that ended says what it left).
void Undo::restoreOutput(const RunLogLine& saved, const RunLogLine* written) {
  const std::string& path = saved.from;
  if (written != nullptr) {
    bool unchanged = written->to.empty() ? !exists(path) : holds(path, written->size, written->crc);
    if (!unchanged) {
      leave("Leaving ", path, ": it changed since the run wrote it\n");
      return;
    }
  }
  if (saved.to.empty()) {
    if (!exists(path)) return;
    if (!removeFile(path.c_str())) {
      leave("Cannot remove ", path, "\n");
      return;
    }
    logMessage("Removed %s, which the run made\n", shown(path).c_str());
    ++tally_.restored;
    return;
  }
  if (holds(path, saved.size, saved.crc)) return;
  if (!holds(saved.to, saved.size, saved.crc) || !copyOver(saved.to, path)) {
    leave("Cannot put back ", path, " as it was\n");
    return;
  }
  logMessage("Put back %s as it was before the run\n", shown(path).c_str());
  ++tally_.restored;
}

bool markUndone(const std::string& runFolder) {
  FILE* file = openFile((runFolder + undoneMarkName).c_str(), "wb");
  if (file == nullptr) return false;
  std::fputs("undone\n", file);
  return std::fclose(file) == 0;
}

}  // namespace

void undoLastRun(RunState& run) {
  std::vector<std::string> runs = runFoldersOf(runLogsFolder(run.folders));
  if (runs.empty()) {
    logMessage("No run made in %s to undo\n", run.folders.start);
    return;
  }
  const std::string& last = runs.back();
  FileFacts facts;
  std::string reason;
  if (fileFacts((last + undoneMarkName).c_str(), &facts, &reason)) {
    logMessage("The last run made in %s was undone already: nothing to do\n", run.folders.start);
    return;
  }
  std::vector<RunLogLine> lines = readRunLog(last);
  if (lines.empty() || lines.front().kind != 'B' || lines.front().from != run.folders.start) {
    logMessage("The log of the last run made in %s cannot be read: nothing undone\n", run.folders.start);
    run.failed = true;
    return;
  }
  if (lines.back().kind != 'E') {
    logMessage("The last run made here was stopped before its end: undoing what its log shows was done\n");
  }
  Undo undo(run, lines);
  undo.takeBack();
  const Tally& tally = undo.tally();
  auto n = [](std::size_t count) { return static_cast<unsigned long>(count); };
  logMessage("Undone: %lu files moved back, %lu archives removed, %lu folders removed, %lu output files put back",
             n(tally.movedBack), n(tally.removed), n(tally.folders), n(tally.restored));
  if (tally.left > 0) logMessage("; %lu left as they are (see above)", n(tally.left));
  logMessage("\n");
  if (!markUndone(last)) {
    logMessage("Cannot record that the run was undone in %s\n", last.c_str());
    run.failed = true;
  }
}
