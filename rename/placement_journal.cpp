#include "rename/placement_journal.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/build_constants.h"
#include "core/log.h"
#include "romdb/collection_database.h"

namespace {

constexpr const char* journalFile = "Nuvo7800.db.zips";
// No path the program writes is longer; a longer one is no line of ours.
constexpr std::size_t longestPath = 4096;

// A path as " LENGTH:BYTES": any byte may stand in it.
std::string pathField(const std::string& path) { return " " + std::to_string(path.size()) + ":" + path; }

// Reads the digits of a number at *at (after blanks); false without any.
bool takeNumber(const std::string& text, std::size_t* at, std::uint64_t* value, bool allowSign = false) {
  while (*at < text.size() && text[*at] == ' ') ++*at;
  bool negative = allowSign && *at < text.size() && text[*at] == '-';
  if (negative) ++*at;
  std::size_t start = *at;
  std::uint64_t number = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 20) {
    number = number * 10 + static_cast<unsigned>(text[*at] - '0');
    ++*at;
  }
  *value = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number)) : number;
  return *at > start;
}

bool takePath(const std::string& text, std::size_t* at, std::string* path) {
  std::uint64_t length = 0;
  if (!takeNumber(text, at, &length) || length > longestPath || *at >= text.size() || text[*at] != ':') return false;
  ++*at;
  if (text.size() - *at < length) return false;
  path->assign(text, *at, static_cast<std::size_t>(length));
  *at += static_cast<std::size_t>(length);
  return true;
}

bool takeLine(const std::string& text, std::size_t* at, PlacementRecord* line) {
  while (*at < text.size() && (text[*at] == '\n' || text[*at] == ' ')) ++*at;
  if (*at >= text.size()) return false;
  line->kind = text[(*at)++];
  std::uint64_t modified = 0;
  bool read = takeNumber(text, at, &line->identity.volume) && takeNumber(text, at, &line->identity.index) &&
              takeNumber(text, at, &line->identity.size) && takeNumber(text, at, &modified, true) &&
              takePath(text, at, &line->source) && takePath(text, at, &line->staged);
  line->identity.modified = static_cast<std::int64_t>(modified);
  // A line cut short by the kill ends the reading: it was never acted on.
  return read && *at < text.size() && text[*at] == '\n';
}

bool exists(const std::string& path) {
  FileFacts facts;
  std::string reason;
  return fileFacts(path.c_str(), &facts, &reason);
}

// Archives a killed run was still writing, in the folders it writes them
// in (pattern folders below them too, never through a link): each is the
// run's own, and its source never went.
void removeUnfinished(const std::string& folder, int depth) {
  std::vector<DirEntry> entries;
  if (depth > 4 || !listFolder(folder.c_str(), &entries)) return;
  for (const DirEntry& entry : entries) {
    std::string path = folder + pathSeparator + entry.name;
    if (entry.isLink || entry.isSpecial) continue;
    if (entry.isDirectory) {
      removeUnfinished(path, depth + 1);
    } else if (isUnfinishedCopyName(entry.name.c_str())) {
      removeFile(path.c_str());
    }
  }
}

void removeRecorded(const PlacementRecord& line) {
  if (!sameFileAs(line.source.c_str(), line.identity)) return;
  if (removeReadFile(line.source.c_str(), line.identity)) {
    logMessage("Removing %s: an interrupted run had put it in place as an archive\n", line.source.c_str());
  }
}

}  // namespace

std::vector<PlacementRecord> readPlacementJournal(const std::string& path) {
  std::vector<PlacementRecord> lines;
  FILE* file = openFile(path.c_str(), "rb");
  if (file == nullptr) return lines;
  std::string text;
  char piece[4096];
  std::size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0 && text.size() < (std::size_t{64} << 20)) {
    text.append(piece, got);
  }
  std::fclose(file);
  std::size_t at = 0;
  PlacementRecord line;
  while (takeLine(text, &at, &line)) lines.push_back(line);
  return lines;
}

PlacementJournal::~PlacementJournal() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PlacementJournal::open() {
  if (file_ != nullptr) return true;
  if (unusable_ || run_.noDatabase || !prepareDatabaseFolder(run_.folders)) {
    unusable_ = true;
    return false;
  }
  file_ = openOutputFile(run_.folders, journalFile, "ab");
  unusable_ = file_ == nullptr;
  return file_ != nullptr;
}

// Handed to the system at once: a killed run has written it.
void PlacementJournal::write(char kind, const std::string& source, const FileIdentity& identity,
                             const std::string& staged) {
  std::string sourcePath = absolutePathOf(source), stagedPath = staged.empty() ? "" : absolutePathOf(staged);
  if (sourcePath.empty() || (!staged.empty() && stagedPath.empty()) || !open()) return;
  std::string line(1, kind);
  for (std::uint64_t number : {identity.volume, identity.index, identity.size}) line += " " + std::to_string(number);
  line += " " + std::to_string(identity.modified) + pathField(sourcePath) + pathField(stagedPath) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void PlacementJournal::willReplace(const std::string& source, const FileIdentity& identity,
                                   const std::string& staged) {
  write('P', source, identity, staged);
}

void PlacementJournal::keeps(const std::string& staged) {
  if (file_ != nullptr) write('K', staged, FileIdentity(), staged);
}

void PlacementJournal::willRemove(const std::string& source, const FileIdentity& identity) {
  write('A', source, identity, "");
}

void PlacementJournal::finish() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::string path = outputPathOf(run_.folders, journalFile);
  removeFile(path.c_str());
}

namespace {

// What a tidy run recorded: sources whose archives went into place go, and
// staged archives that never did go instead. Then the journal goes.
void finishRecordedPlacements(const RunState& run) {
  if (run.noDatabase) return;
  std::string path = outputPathOf(run.folders, journalFile);
  std::vector<PlacementRecord> lines = readPlacementJournal(path);
  std::set<std::string> kept;
  for (const PlacementRecord& line : lines) {
    if (line.kind == 'K') kept.insert(line.staged);
  }
  for (const PlacementRecord& line : lines) {
    if (line.kind == 'A') {
      removeRecorded(line);
    } else if (line.kind == 'P' && exists(line.staged)) {
      // Never placed: the staged archive is the run's own, the source stays.
      removeFile(line.staged.c_str());
    } else if (line.kind == 'P' && kept.count(line.staged) == 0) {
      removeRecorded(line);
    }
  }
  removeFile(path.c_str());
}

}  // namespace

void finishInterruptedPlacements(const RunState& run) {
  // The journal first: a staged archive it names that is still there was
  // never placed, and only the journal can tell that from one that was.
  // Cleared beforehand, it would look placed, and its source would go.
  finishRecordedPlacements(run);
  for (const char* folder : {renDirName, dupesDirName}) removeUnfinished(folder, 0);
  std::string collect = collectFolder();
  while (collect.size() > 1 && isPathSeparator(collect.back())) collect.pop_back();
  // The collect folder is the user's: its own level only.
  if (run.options.collectMode && !collect.empty()) removeUnfinished(collect, 4);
}
