#include "scan/walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/platform.h"
#include "scan/archive_formats.h"
#include "scan/file_sources.h"
#include "scan/identify.h"

namespace {

bool canOpen(const char* name) {
  FILE* file = openFile(name, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool isMarked(const FolderMark& mark) {
  FolderMark here;
  return markCurrentFolder(&here) && here == mark;
}

// A temporary copy left by a run that was stopped during a move across
// file systems: its source still exists, so the copy is dropped.
void removeUnfinishedCopy(const char* name) {
  if (removeFile(name)) {
    logMessage("Removed unfinished copy %s\n", name);
  } else {
    logMessage("Cannot remove unfinished copy %s\n", name);
  }
}

// One walk: the scanner every file goes to, and the way back from any
// depth, kept off the stack: the folder the walk started in and the names
// entered since. A level of the walk itself holds little more than its
// folder's entries, which live on the heap, so deep trees cost little stack.
class Walker {
 public:
  explicit Walker(Scanner& scanner) : scanner_(scanner) {
    std::vector<char> start(4096);
    start_ = getCurrentFolder(start.data(), start.size()) ? start.data() : "";
    FolderMark here;
    if (markCurrentFolder(&here)) onTheWay_.push_back(here);
  }

  /// Walks the current folder, named `folder` in messages; `opened` is
  /// its handle when the walk has just entered it, listed through it.
  void walkHere(const char* folder, OpenedFolder* opened = nullptr);

 private:
  bool walksSubFolders() const {
    const RunOptions& options = scanner_.options();
    return options.listSubdirs || options.scanSubdirs || options.collectMode || options.auditReport6;
  }
  void enterSubFolder(const char* folder, const DirEntry& entry);
  bool enterListed(const DirEntry& entry, OpenedFolder* opened);
  bool reenterFromStart() const;
  bool returnTo(const FolderMark& mark) const;
  void handleFile(const DirEntry& entry);
  bool inStagingPlace() const;
  std::string pathOf(const char* name) const;

  Scanner& scanner_;
  std::string start_;
  std::vector<std::string> enteredNames_;
  // The identity of every folder from the start down to the current one: a
  // folder already on the way (a bind mount of an ancestor) is never entered
  // again.
  std::vector<FolderMark> onTheWay_;
  bool lost_ = false;
};

// The long way back: from the start folder through every name entered.
bool Walker::reenterFromStart() const {
  if (start_.empty() || !enterFolder(start_.c_str())) return false;
  for (const std::string& name : enteredNames_) {
    if (!enterFolder(name.c_str())) return false;
  }
  return true;
}

// Leaves a sub-folder by "..", which needs no path (a path may be too long
// to be had at depth); when that does not lead back to the marked folder
// (a folder moved during the walk), the long way.
bool Walker::returnTo(const FolderMark& mark) const {
  if (enterFolder("..") && isMarked(mark)) return true;
  return reenterFromStart() && isMarked(mark);
}

// Enters the folder listed, and only that: opened without following a link
// and checked against the listing, so a folder swapped for a link to
// somewhere else since it was listed is never entered. Once entered it
// stays open for its own listing.
bool Walker::enterListed(const DirEntry& entry, OpenedFolder* opened) {
  if (!openListedFolder(entry, opened)) return false;
  bool again = std::find(onTheWay_.begin(), onTheWay_.end(), opened->mark) != onTheWay_.end();
  bool entered = !again && enterOpenedFolder(opened);
  if (!entered) {
    closeOpenedFolder(opened);
    return false;
  }
  onTheWay_.push_back(opened->mark);
  return true;
}

void Walker::enterSubFolder(const char* folder, const DirEntry& entry) {
  const char* name = entry.name.c_str();
  FolderMark mark;
  // A folder we could not come back to is not entered at all.
  if (!markCurrentFolder(&mark)) return;
  logScanningLine(std::string(folder) + pathSeparator + name + pathSeparator, scanner_.config.imageExtension);
  OpenedFolder opened;
  if (!enterListed(entry, &opened)) return;
  enteredNames_.push_back(name);
  if (noScanMarkerFound()) {
    logMessage("Skipping %s%s%s (noscan file found)\n", folder, pathSeparator, name);
  } else {
    walkHere(".", &opened);
  }
  closeOpenedFolder(&opened);
  enteredNames_.pop_back();
  onTheWay_.pop_back();
  if (!returnTo(mark)) {
    logMessage("Cannot return from %s%s%s ... stopping the walk\n", folder, pathSeparator, name);
    lost_ = true;
  }
}

// The folders a move stages copies in: the rename and duplicates folders
// below the start folder, and the collect folder; and every folder of a
// tidy run in place, which stages its archives beside their sources.
bool Walker::inStagingPlace() const {
  const RunOptions& options = scanner_.options();
  if (options.torrentZip && options.inPlace) return true;
  if (!enteredNames_.empty() && (enteredNames_[0] == renDirName || enteredNames_[0] == dupesDirName)) return true;
  std::string collect = collectFolder();
  std::vector<char> here(4096);
  if (collect.empty() || !getCurrentFolder(here.data(), here.size())) return false;
  while (collect.size() > 1 && isPathSeparator(collect.back())) collect.pop_back();
  return collect == here.data();
}

// The path of a name of the current folder, from the start folder.
std::string Walker::pathOf(const char* name) const {
  std::string path;
  for (const std::string& folder : enteredNames_) path += folder + pathSeparator;
  return path + name;
}

void Walker::handleFile(const DirEntry& entry) {
  const char* name = entry.name.c_str();
  // The second walk after an in-place rename looks at parked files only.
  if (scanner_.run.markerOnlyPass && !containsText(name, "{Nuvo}")) return;
  // The lists, logs and report that runs write here are no files of the
  // collection: neither counted nor reported.
  if (enteredNames_.empty() && isProgramOutputName(name)) return;
  scanner_.record.file(pathOf(name), containerWord(name));
  if (isUnfinishedCopyName(name)) {
    // Only where a move stages its copies is such a file one of ours; a
    // file of that shape anywhere else is a stranger's, left alone, and
    // never taken for an image.
    if (inStagingPlace()) {
      removeUnfinishedCopy(name);
      scanner_.record.row().action = "removed: an unfinished copy";
    }
  } else {
    dispatchFile(scanner_, name);
  }
  std::string folder = pathOf("");
  scanner_.progress.update(scanner_.record.counts(), folder.empty() ? "." : folder);
}

void Walker::walkHere(const char* folder, OpenedFolder* opened) {
  std::vector<DirEntry> entries;
  bool listed = opened != nullptr ? listEnteredFolder(opened, &entries) : listFolder(folder, &entries);
  if (!listed) return;
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : entries) {
    // Links are never followed: a link to a file would be counted and
    // moved apart from the file it names. A FIFO would block the read.
    if (entry.isLink || entry.isSpecial) continue;
    if (entry.isDirectory) {
      if (entry.isHidden || !walksSubFolders()) continue;
      // Work in hand names files of this folder: it is done before the
      // walk leaves it.
      if (scanner_.step != nullptr) scanner_.step->folderDone();
      enterSubFolder(folder, entry);
      if (lost_ || scanner_.run.stopped) return;
    } else {
      handleFile(entry);
      if (scanner_.run.stopped) return;
    }
  }
  if (scanner_.step != nullptr) scanner_.step->folderDone();
}

}  // namespace

void logScanningLine(const std::string& place, const std::string& extensions) {
  static const std::string cut = "\xE2\x80\xA6";  // "…"
  const std::size_t fixed = std::strlen("Scanning *\n") + place.size();
  std::string shown = extensions;
  if (fixed + shown.size() > messageRoom && fixed + cut.size() < messageRoom) {
    // Whole extensions only: a list cut inside one would name another.
    std::size_t end = shown.rfind('.', messageRoom - fixed - cut.size());
    shown = shown.substr(0, end == std::string::npos ? 0 : end) + cut;
  }
  // The Scanning text is plain text: a "%" in a name is printed as it is.
  logMessage("Scanning %s*%s\n", place.c_str(), shown.c_str());
}

void walkFolder(Scanner& scanner, const char* folder) {
  Walker walker(scanner);
  walker.walkHere(folder);
}

bool noScanMarkerFound() {
  char marker[64];
  formatText(marker, sizeof marker, "_noscan.%s", programName);
  return canOpen("_noscan.Nuvo") || canOpen(marker);
}

namespace {

// The file the walk opens itself: through a handle that follows no link,
// whose identity goes with the image to the step. A link, folder or FIFO put
// in a listed file's place is passed over without a word, as it would have
// been had the listing seen it.
void sayCannotOpen(Scanner&, const char* name) { logMessage("Cannot open %s\n", name); }

// `format` reads the file; null for a plain file.
void loadOpenedFile(Scanner& scanner, const char* name, const FileFormat* format,
                    void (*reportUnopened)(Scanner&, const char*)) {
  OpenedFile handle;
  std::string reason;
  OpenResult opened = openListedFile(name, &handle, &reason);
  if (opened == OpenResult::Failed) {
    reportUnopened(scanner, name);
    scanner.record.status(FileStatus::Unreadable);
    scanner.record.row().action = "none: " + reason;
  }
  if (opened != OpenResult::Opened) return;
  scanner.record.size(handle.identity.size);
  FoundFile found{name, &handle, handle.identity};
  if (format != nullptr) {
    loadFileOfFormat(scanner, found, *format);
  } else {
    loadPlainFile(scanner, found);
  }
  closeOpenedFile(&handle);
}

}  // namespace

const char* containerWord(const char* name) {
  const FileFormat* format = fileFormatOf(name);
  return format != nullptr ? format->word : "plain";
}

void dispatchFile(Scanner& scanner, const char* name) {
  if (const FileFormat* format = fileFormatOf(name)) {
    loadOpenedFile(scanner, name, format, format->reportUnopened);
  } else if (hasExtension(scanner.config.imageExtension.c_str(), name)) {
    loadOpenedFile(scanner, name, nullptr, sayCannotOpen);
  } else {
    scanner.record.status(FileStatus::SkippedByExtension);
  }
}
