// A tidy run ("zip"): every known image goes into place as a TorrentZip
// archive of its own, under the name a rename would give it with ".zip",
// holding one member of the same name and the image's own extension.
#include <cstring>

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "info/pattern_match.h"
#include "rename/archive_names.h"
#include "rename/changes_log.h"
#include "rename/rename.h"

namespace {

constexpr const char* archiveExtension = ".zip";

// What an item knows of the image's source, for the moves and removals
// made when its turn comes.
std::unique_ptr<ZipItem> itemFor(const IdentifiedImage& image, FileRecord& record) {
  auto item = std::make_unique<ZipItem>();
  const ImageSource& source = image.source;
  item->sourceName = source.fileName;
  item->hasIdentity = source.identity != nullptr;
  if (item->hasIdentity) item->identity = *source.identity;
  item->wholeFile = source.container == Container::Plain || source.container == Container::Gzip;
  item->fromArchive = !item->wholeFile;
  if (item->fromArchive && source.memberName != nullptr) item->member = source.memberName;
  item->entry = image.entry;
  item->entries = image.entries;
  item->row = record.ticket();
  return item;
}

// The item's archive: the source itself when it already is that archive,
// else packed from the image.
void chooseWork(ZipItem* item, const IdentifiedImage& image, const std::string& member) {
  if (alreadyPacked(image, member)) {
    item->kind = ZipItem::Kind::MoveAsItIs;
    return;
  }
  item->kind = ZipItem::Kind::Pack;
  item->job = std::make_unique<ZipJob>(item->target, member, image.data, image.size);
}

std::unique_ptr<ZipItem> archiveDoneItem(const ArchiveFacts& facts) {
  auto item = std::make_unique<ZipItem>();
  item->kind = ZipItem::Kind::ArchiveDone;
  item->sourceName = facts.fileName;
  item->hasIdentity = facts.identity != nullptr;
  if (item->hasIdentity) item->identity = *facts.identity;
  item->members = facts.members;
  return item;
}

// The name behind the last separator of a path.
std::string lastName(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !isPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

}  // namespace

// The archive's target as a rename would compose the image's, with ".zip";
// the member the same name with the image's own extension. Null when both
// names can be used, else why not.
const char* RenameStep::composeArchiveTarget(const IdentifiedImage& image, std::string* target,
                                             std::string* member) const {
  const RunOptions& options = run_.options;
  std::string folder = folderPrefix(options.inPlace ? "." : renDirName);
  int pattern = -1;
  std::string name = options.moveFiles ? ownStem(image.source.fileName) : newBaseName(image, &pattern);
  if (name.empty()) return "too long";
  *member = name + memberExtension(image, table_);
  if (const char* why = unusableFileName(*member)) return why;
  return ::composeTarget(folder.c_str(), config_.record(pattern).folder, name + archiveExtension, target);
}

void RenameStep::takeForArchive(const IdentifiedImage& image) {
  int entry = image.entry;
  if (entry < 0 || !prepareOnce()) return;
  const char* fileName = image.source.fileName;
  logChange(run_, fileName, table_.displayName(entry));
  recordOwnership(image);
  std::string target, member;
  if (const char* why = composeArchiveTarget(image, &target, &member)) {
    reportUnusableName(fileName, why);
    record_.row().action = std::string("none: the new name is ") + why;
    countPlaced(image.entries);
    return;
  }
  std::unique_ptr<ZipItem> item = itemFor(image, record_);
  item->target = target;
  chooseWork(item.get(), image, member);
  zips_.add(std::move(item));
}

void RenameStep::archiveDone(const ArchiveFacts& facts) {
  if (run_.options.torrentZip) zips_.add(archiveDoneItem(facts));
}

// A parked archive that cannot be placed goes back under the source's own
// stem: its source is gone by then.
bool RenameStep::place(ZipItem& item, RowOutcome* outcome) {
  bool packed = item.kind == ZipItem::Kind::Pack;
  MovingFile file{item.movingPath(), packed ? nullptr : item.sourceIdentity(), item.sourceName.c_str(), item.entry,
                  archiveExtension};
  std::string unparkTo = packed ? ownStem(item.sourceName.c_str()) + archiveExtension : item.sourceName;
  Placement placement = placeFile(item.target, file, unparkTo, outcome);
  if (run_.markerOnlyPass) unparkIfUnplaced(item.sourceName.c_str());
  return placement == Placement::Placed || placement == Placement::Duplicate;
}

void RenameStep::placed(const ZipItem& item) { countPlaced(item.entries); }

void CollectStep::take(const IdentifiedImage& image) {
  const ImageSource& source = image.source;
  if (!run_.options.torrentZip) {
    collectImageFile(run_, source.fileName, source.identity, record_);
    return;
  }
  // Images the table does not know are collected as they are.
  if (image.entry < 0) {
    if (source.container == Container::Plain || source.container == Container::Gzip) {
      collectImageFile(run_, source.fileName, source.identity, record_);
    }
    return;
  }
  std::string stem = ownStem(source.fileName);
  std::string member = stem + memberExtension(image, table_);
  if (const char* why = unusableFileName(member)) {
    reportUnusableName(source.fileName, why);
    record_.row().action = std::string("none: the new name is ") + why;
    return;
  }
  std::unique_ptr<ZipItem> item = itemFor(image, record_);
  item->target = collectFolder() + stem + archiveExtension;
  chooseWork(item.get(), image, member);
  zips_.add(std::move(item));
}

void CollectStep::archiveDone(const ArchiveFacts& facts) {
  if (run_.options.torrentZip) zips_.add(archiveDoneItem(facts));
}

bool CollectStep::place(ZipItem& item, RowOutcome* outcome) {
  bool packed = item.kind == ZipItem::Kind::Pack;
  MovingFile file{item.movingPath(), packed ? nullptr : item.sourceIdentity(), item.sourceName.c_str(), item.entry,
                  archiveExtension};
  return collectFile(run_, file, lastName(item.target), outcome);
}
