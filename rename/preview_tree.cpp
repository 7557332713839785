/*
 * Keeps a preview's picture of the tree: sets of added and removed absolute paths laid over the
 * real file system, and a plan of steps that print() says at the end. move() and staged() add
 * steps or reuse them. stepAt_ maps each added path to its step, so a file moved again updates the
 * step it already has instead of adding a second one. holds() and holdsSame() let a staged archive
 * be compared byte for byte with a file already at its target. Callers reach the tree in use
 * through the pointer that setActivePreview sets.
 */
#include "rename/preview_tree.h"

#include <cstdio>

#include "core/build_constants.h"
#include "core/log.h"
#include "rename/run_log.h"

namespace {

// Null while the run changes the tree for real.
PreviewTree* active = nullptr;

// A path names a real file when fileFacts can read its facts; the reason it gives is dropped.
bool realFileAt(const std::string& path) {
  FileFacts facts;
  std::string reason;
  return fileFacts(path.c_str(), &facts, &reason);
}

}  // namespace

PreviewTree* activePreview() { return active; }

void setActivePreview(PreviewTree* preview) { active = preview; }

std::string PreviewTree::absolute(const std::string& path) const { return fullPathOf(path); }

// Cuts the start folder off a path for display. With start "/roms" and path "/roms/a/b.zip", a
// separator is added to the start and "a/b.zip" is shown. A path outside the start folder stays
// absolute.
std::string PreviewTree::shown(const std::string& absolutePath) const {
  std::string start = run_.folders.start;
  if (start.empty() || !isPathSeparator(start.back())) start += pathSeparator;
  if (absolutePath.compare(0, start.size(), start) == 0) return absolutePath.substr(start.size());
  return absolutePath;
}

// A path the run added always exists; a real file counts only until the run removes it.
bool PreviewTree::exists(const std::string& path) const {
  std::string at = absolute(path);
  return added_.count(at) != 0 || (removed_.count(at) == 0 && realFileAt(at));
}

MoveResult PreviewTree::move(const std::string& from, const std::string& to, const FileIdentity* identity) {
  std::string source = absolute(from), target = absolute(to);
  // Moving a file onto itself leaves the plan as it is.
  if (source == target) return MoveResult::Moved;
  if (!exists(source)) return MoveResult::Failed;
  // The same file under a name spelled otherwise (a case-insensitive file
  // system) takes the new spelling, as the real move would.
  bool respelled = identity != nullptr && added_.count(target) == 0 && sameFileAs(target.c_str(), *identity);
  // A taken target blocks the move unless it is the same file spelled otherwise, so the preview
  // never replaces a file.
  if (exists(target) && !respelled) return MoveResult::AlreadyExists;
  std::size_t step = 0;
  auto known = stepAt_.find(source);
  // A file the run already added, staged or moved earlier, keeps its step. The step's source stays
  // the original and only its final place changes, so a file moved twice shows as one line.
  if (known != stepAt_.end()) {
    step = known->second;
    stepAt_.erase(known);
    added_.erase(source);
  } else {
    // A file from the real tree gets a new Move step and leaves the tree at its old path.
    Step moved;
    moved.source = shown(source);
    plan_.push_back(moved);
    step = plan_.size() - 1;
    removed_.insert(source);
  }
  added_.insert(target);
  stepAt_[target] = step;
  plan_[step].at = target;
  return MoveResult::Moved;
}

// Records the folder and always reports that it exists after the call.
int PreviewTree::makeFolder(const std::string& path) {
  folders_.insert(absolute(path));
  return 1;
}

std::string PreviewTree::staged(const std::string& source, const std::string& member) {
  // Each staged archive gets a fresh name in the working folder from a counter: "~preview-1", then
  // "~preview-2". Its Pack step has no place until move() sets one, so print() skips an archive
  // that is never placed.
  std::string path = absolute(std::string("~preview-") + std::to_string(++staged_));
  Step packed;
  packed.kind = Kind::Pack;
  packed.source = shown(absolute(source));
  packed.member = member;
  plan_.push_back(packed);
  added_.insert(path);
  stepAt_[path] = plan_.size() - 1;
  return path;
}

// Only the last staged archive's bytes are kept; a later call replaces them.
void PreviewTree::holds(const std::string& staged, std::vector<unsigned char> bytes) {
  lastStaged_ = staged;
  lastBytes_ = std::move(bytes);
}

bool PreviewTree::holdsSame(const std::string& staged, const std::string& path) const {
  std::string at = absolute(path);
  // Only the last staged archive has bytes to compare. A path the run added or removed no longer
  // stands for the file on disk, so it never matches.
  if (staged != lastStaged_ || added_.count(at) != 0 || removed_.count(at) != 0) return false;
  FileFacts facts;
  std::string reason;
  // The sizes are compared first, so the read below only happens when the lengths agree.
  if (!fileFacts(at.c_str(), &facts, &reason) || facts.size != lastBytes_.size()) return false;
  FILE* file = openFile(at.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<unsigned char> bytes(lastBytes_.size());
  bool same = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() && bytes == lastBytes_;
  std::fclose(file);
  return same;
}

void PreviewTree::alreadyThere(const std::string& staged, const std::string& at, bool sourceGoes) {
  // A staged path that is not known, because it was moved or already marked, is ignored.
  auto step = stepAt_.find(staged);
  if (step == stepAt_.end()) return;
  Step& packed = plan_[step->second];
  packed.kind = Kind::AlreadyThere;
  packed.at = absolute(at);
  packed.sourceGoes = sourceGoes;
  // The staged archive never lands, so it leaves the tree and its path no longer maps to the step.
  added_.erase(staged);
  stepAt_.erase(step);
}

void PreviewTree::removes(const std::string& source) {
  std::string path = absolute(source);
  removed_.insert(path);
  // Searches from the newest step back, so only the source's most recent Pack step is marked.
  for (std::size_t i = plan_.size(); i-- > 0;) {
    if (plan_[i].kind == Kind::Pack && plan_[i].source == shown(path)) {
      plan_[i].sourceGoes = true;
      return;
    }
  }
}

// Keep and RemoveArchive steps have no place, so print() never skips them.
void PreviewTree::keeps(const std::string& source, const std::string& why) {
  Step kept;
  kept.kind = Kind::Keep;
  kept.source = shown(absolute(source));
  kept.why = why;
  plan_.push_back(kept);
}

void PreviewTree::removesArchive(const std::string& source, std::size_t images) {
  std::string path = absolute(source);
  removed_.insert(path);
  Step gone;
  gone.kind = Kind::RemoveArchive;
  gone.source = shown(path);
  gone.images = images;
  plan_.push_back(gone);
}

std::string PreviewTree::lineOf(const Step& step) const {
  std::string at = shown(step.at);
  std::string dupes = std::string(dupesDirName) + pathSeparator;
  switch (step.kind) {
    case Kind::Move: {
      if (at.compare(0, dupes.size(), dupes) == 0) return "would park " + step.source + " in " + at;
      const RunOptions& options = run_.options;
      // Move and collect runs say "move"; the other runs say "rename".
      const char* verb = options.moveFiles || options.collectMode ? "move" : "rename";
      return std::string("would ") + verb + " " + step.source + " to " + at;
    }
    case Kind::Pack:
      if (!step.member.empty()) return "would pack " + step.member + " from " + step.source + " as " + at;
      return "would pack " + step.source + " as " + at + (step.sourceGoes ? " and remove " + step.source : "");
    case Kind::AlreadyThere:
      if (!step.member.empty()) return "would find " + step.member + " from " + step.source + " already in place as " + at;
      return (step.sourceGoes ? "would remove " : "would leave ") + step.source + ": its archive is already in place as " +
             at;
    case Kind::Keep: return "would keep " + step.source + ": " + step.why;
    case Kind::RemoveArchive:
      return "would remove " + step.source + ": its " + std::to_string(step.images) +
             (step.images == 1 ? " image was" : " images were") + " packed";
  }
  return "";
}

void PreviewTree::print() const {
  std::size_t moves = 0, parked = 0, packed = 0, removed = 0, kept = 0;
  std::string dupes = std::string(dupesDirName) + pathSeparator;
  for (const Step& step : plan_) {
    // A staged archive that was never placed changes nothing.
    if ((step.kind == Kind::Pack || step.kind == Kind::Move) && step.at.empty()) continue;
    logMessage("%s\n", lineOf(step).c_str());
    std::string at = shown(step.at);
    bool amongDupes = at.compare(0, dupes.size(), dupes) == 0;
    // A Move whose place lies in the duplicates folder counts as parked, not as moved.
    if (step.kind == Kind::Move) ++(amongDupes ? parked : moves);
    if (step.kind == Kind::Pack) ++packed;
    // A source counts as removed whether its archive was packed or found already in place;
    // RemoveArchive steps add the archives left empty by packing.
    if ((step.kind == Kind::Pack || step.kind == Kind::AlreadyThere) && step.sourceGoes) ++removed;
    if (step.kind == Kind::RemoveArchive) ++removed;
    if (step.kind == Kind::Keep) ++kept;
  }
  // The counts are cast to unsigned long so that they match the %lu conversions.
  auto n = [](std::size_t count) { return static_cast<unsigned long>(count); };
  logMessage("Preview: %lu to move or rename, %lu to park among the duplicates, %lu to pack, %lu to remove, "
             "%lu to keep; nothing was changed\n",
             n(moves), n(parked), n(packed), n(removed), n(kept));
}
