#include "rename/placement_journal.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/build_constants.h"
#include "core/log.h"
#include "rename/record_fields.h"
#include "romdb/collection_database.h"

namespace {

constexpr const char* journalFile = "Nuvo7800.db.zips";

bool takeLine(const std::string& text, std::size_t* at, PlacementRecord* line) {
  while (*at < text.size() && (text[*at] == '\n' || text[*at] == ' ')) ++*at;
  if (*at >= text.size()) return false;
  line->kind = text[(*at)++];
  std::uint64_t modified = 0, crc = 0;
  bool read = takeNumber(text, at, &line->identity.volume) && takeNumber(text, at, &line->identity.index) &&
              takeNumber(text, at, &line->identity.size) && takeNumber(text, at, &modified, true) &&
              takePath(text, at, &line->source) && takePath(text, at, &line->staged) &&
              takePath(text, at, &line->target) && takeNumber(text, at, &line->size) && takeNumber(text, at, &crc);
  line->identity.modified = static_cast<std::int64_t>(modified);
  line->crc = static_cast<std::uint32_t>(crc);
  // A line cut short by the kill ends the reading: it was never acted on.
  return read && crc <= 0xffffffffu && *at < text.size() && text[*at] == '\n';
}

bool exists(const std::string& path) {
  FileFacts facts;
  std::string reason;
  return fileFacts(path.c_str(), &facts, &reason);
}

// The folder part of a path, without its last separator ("" for a bare name).
std::string folderOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isPathSeparator(path[end - 1])) --end;
  while (end > 1 && isPathSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// Archives a killed run was still writing, in the folders it writes them
// in (pattern folders below them too, never through a link): each is the
// run's own, and its source never went for it (sources go only for what
// holds at its target).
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

bool hasStateFolder(const RunState& run) { return run.folders.database[0] != '\0'; }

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

bool holdsArchive(const std::string& path, std::uint64_t size, std::uint32_t crc) {
  FileFacts facts;
  std::string reason;
  if (!fileFacts(path.c_str(), &facts, &reason) || facts.kind != FileKind::Regular || facts.size != size) return false;
  std::uint64_t read = 0;
  std::uint32_t found = 0;
  return fileSizeAndCrc(path, &read, &found) && read == size && found == crc;
}

PlacementJournal::~PlacementJournal() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PlacementJournal::open() {
  if (file_ != nullptr) return true;
  if (unusable_ || !hasStateFolder(run_) || !prepareDatabaseFolder(run_.folders)) {
    unusable_ = true;
    return false;
  }
  file_ = openOutputFile(run_.folders, journalFile, "ab");
  unusable_ = file_ == nullptr;
  return file_ != nullptr;
}

// Handed to the system at once: a killed run has written it.
void PlacementJournal::write(char kind, const std::string& source, const FileIdentity& identity,
                             const std::string& staged, const std::string& target, std::uint64_t size,
                             std::uint32_t crc) {
  std::string sourcePath = source.empty() ? "" : absolutePathOf(source);
  std::string stagedPath = staged.empty() ? "" : absolutePathOf(staged);
  std::string targetPath = target.empty() ? "" : absolutePathOf(target);
  if ((!source.empty() && sourcePath.empty()) || (!staged.empty() && stagedPath.empty()) ||
      (!target.empty() && targetPath.empty()) || !open())
    return;
  std::string line(1, kind);
  for (std::uint64_t number : {identity.volume, identity.index, identity.size}) line += " " + std::to_string(number);
  line += " " + std::to_string(identity.modified) + pathField(sourcePath) + pathField(stagedPath) +
          pathField(targetPath) + " " + std::to_string(size) + " " + std::to_string(crc) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void PlacementJournal::willPlace(const std::string& source, const FileIdentity& identity, bool sourceGoes,
                                 const StagedArchive& archive) {
  write(sourceGoes ? 'R' : 'P', source, identity, archive.staged, archive.target, archive.size, archive.crc);
}

void PlacementJournal::tries(const StagedArchive& archive, const std::string& path) {
  write('C', "", FileIdentity(), archive.staged, path, archive.size, archive.crc);
}

bool PlacementJournal::placedAt(const StagedArchive& archive, const std::string& path) {
  write('T', "", FileIdentity(), archive.staged, path, archive.size, archive.crc);
  std::string absolute = absolutePathOf(path);
  if (!absolute.empty()) unsyncedFolders_.insert(folderOf(absolute));
  return holdsArchive(path, archive.size, archive.crc);
}

void PlacementJournal::keeps(const std::string& staged) {
  if (file_ != nullptr) write('K', "", FileIdentity(), staged, "", 0, 0);
}

void PlacementJournal::willRemove(const std::string& source, const FileIdentity& identity) {
  write('A', source, identity, "", "", 0, 0);
}

std::vector<std::string> PlacementJournal::foldersToSync() {
  std::vector<std::string> folders(unsyncedFolders_.begin(), unsyncedFolders_.end());
  unsyncedFolders_.clear();
  return folders;
}

bool PlacementJournal::foldersSynced(const std::vector<std::string>& folders,
                                     const std::vector<std::string>& reasons) {
  bool durable = true;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (reasons[i].empty()) continue;
    logMessage("Cannot make the archives put in %s durable: %s ... keeping their sources\n", folders[i].c_str(),
               reasons[i].c_str());
    durable = false;
  }
  return durable;
}

void PlacementJournal::finish() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::string path = outputPathOf(run_.folders, journalFile);
  removeFile(path.c_str());
}

namespace {

// Where each staged archive went, as its lines tell: the target it was
// meant for until a 'T' line names where it went; without one, any of the
// names it was tried under.
struct JournaledPlacement {
  const PlacementRecord* intent = nullptr;
  std::string at;
  bool moved = false;
  bool givenUp = false;
  std::vector<std::string> tried;
};

bool sameSource(const PlacementRecord& a, const PlacementRecord& b) {
  return a.source == b.source && a.identity == b.identity;
}

std::vector<JournaledPlacement> placementsOf(const std::vector<PlacementRecord>& lines) {
  std::vector<JournaledPlacement> placements;
  for (const PlacementRecord& line : lines) {
    if (line.kind == 'P' || line.kind == 'R') {
      JournaledPlacement placement;
      placement.intent = &line;
      placement.at = line.target;
      placements.push_back(placement);
      continue;
    }
    for (JournaledPlacement& placement : placements) {
      if (placement.intent->staged != line.staged) continue;
      if (line.kind == 'T') {
        placement.at = line.target;
        placement.moved = true;
      }
      if (line.kind == 'C') placement.tried.push_back(line.target);
      if (line.kind == 'K') placement.givenUp = true;
    }
  }
  return placements;
}

// Every archive made of the source holds what was recorded where it went;
// *where names one that does not.
bool everyArchiveHolds(const PlacementRecord& source, const std::vector<JournaledPlacement>& placements,
                       std::string* where) {
  bool any = false;
  for (const JournaledPlacement& placement : placements) {
    const PlacementRecord& intent = *placement.intent;
    if (!sameSource(intent, source)) continue;
    any = true;
    bool holds = !placement.givenUp && !exists(intent.staged) && holdsArchive(placement.at, intent.size, intent.crc);
    // Killed between a move and its 'T' line: the archive is under one of
    // the names it was tried under, whole, or it proves nothing.
    for (std::size_t i = 0; !holds && !placement.givenUp && !placement.moved && i < placement.tried.size(); ++i) {
      holds = !exists(intent.staged) && holdsArchive(placement.tried[i], intent.size, intent.crc);
    }
    if (!holds) {
      *where = placement.at;
      return false;
    }
  }
  return any;
}

}  // namespace

std::vector<PlacementRecord> provenSources(const std::vector<PlacementRecord>& lines) {
  std::vector<JournaledPlacement> placements = placementsOf(lines);
  std::vector<PlacementRecord> proven;
  for (const PlacementRecord& line : lines) {
    if (line.kind != 'R' && line.kind != 'A') continue;
    bool seen = false;
    for (const PlacementRecord& done : proven) seen = seen || sameSource(done, line);
    std::string where;
    if (!seen && everyArchiveHolds(line, placements, &where)) proven.push_back(line);
  }
  return proven;
}

namespace {

// A source the journal meant to let go that is still there: it goes only
// when what was made of it holds; otherwise it stays, with a word.
void settleSource(const PlacementRecord& line, const std::vector<JournaledPlacement>& placements) {
  if (!sameFileAs(line.source.c_str(), line.identity)) return;
  std::string where;
  if (!everyArchiveHolds(line, placements, &where)) {
    logMessage("Keeping %s: the archive an interrupted run made of it is not whole at %s\n", line.source.c_str(),
               where.empty() ? "its target" : where.c_str());
    return;
  }
  if (removeReadFile(line.source.c_str(), line.identity)) {
    logMessage("Removing %s: an interrupted run had put it in place as an archive\n", line.source.c_str());
  }
}

// What a tidy run recorded: the sources proven placed go, and staged
// archives that never moved go instead (their sources stay). Then the
// journal goes.
void finishRecordedPlacements(const RunState& run) {
  if (!hasStateFolder(run)) return;
  std::string path = outputPathOf(run.folders, journalFile);
  std::vector<PlacementRecord> lines = readPlacementJournal(path);
  std::vector<JournaledPlacement> placements = placementsOf(lines);
  std::vector<const PlacementRecord*> settled;
  for (const PlacementRecord& line : lines) {
    if (line.kind != 'R' && line.kind != 'A') continue;
    bool seen = false;
    for (const PlacementRecord* done : settled) seen = seen || sameSource(*done, line);
    if (seen) continue;
    settled.push_back(&line);
    settleSource(line, placements);
  }
  // Never placed: each is the run's own. Looked at after the sources, so
  // that a staged archive still standing keeps its source.
  for (const JournaledPlacement& placement : placements) {
    if (exists(placement.intent->staged)) removeFile(placement.intent->staged.c_str());
  }
  removeFile(path.c_str());
}

}  // namespace

void finishInterruptedPlacements(const RunState& run) {
  // The journal first: a staged archive it names that is still there was
  // never placed, and only the journal can tell. Cleared beforehand, the
  // archive would be gone; the journal then still decides from the target.
  finishRecordedPlacements(run);
  // Other walks clear the leftovers themselves as they meet them, saying so.
  if (!run.options.renameFiles && !run.options.collectMode) return;
  for (const char* folder : {renDirName, dupesDirName}) removeUnfinished(folder, 0);
  std::string collect = collectFolder();
  while (collect.size() > 1 && isPathSeparator(collect.back())) collect.pop_back();
  // The collect folder is the user's: its own level only.
  if (run.options.collectMode && !collect.empty()) removeUnfinished(collect, 4);
}
