#include "rename/placing_step.h"

#include <algorithm>
#include <memory>

#include "core/file_names.h"
#include "archive/torrentzip_writer.h"
#include "rename/archive_names.h"
#include "rename/changes_log.h"
#include "rename/preview_tree.h"
#include "rename/target_name.h"

namespace {

bool isWholeFile(const ImageSource& source) {
  return source.container == Container::Plain || source.container == Container::Gzip;
}

// What an item knows of the image's source, for the moves and removals
// made when its turn comes.
std::unique_ptr<ZipItem> itemFor(const IdentifiedImage& image, FileRecord& record) {
  auto item = std::make_unique<ZipItem>();
  const ImageSource& source = image.source;
  item->sourceName = source.fileName;
  item->hasIdentity = source.identity != nullptr;
  if (item->hasIdentity) item->identity = *source.identity;
  item->wholeFile = isWholeFile(source);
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

std::unique_ptr<ZipItem> archiveDoneItem(const ArchiveFacts& facts, const FileRecord& record) {
  auto item = std::make_unique<ZipItem>();
  item->row = record.fileTicket();
  item->kind = ZipItem::Kind::ArchiveDone;
  item->sourceName = facts.fileName;
  item->hasIdentity = facts.identity != nullptr;
  if (item->hasIdentity) item->identity = *facts.identity;
  item->members = facts.members;
  item->complete = facts.complete;
  item->incomplete = facts.incomplete;
  return item;
}

bool went(Placed placed) { return placed == Placed::Target || placed == Placed::Duplicate; }

// The names of `all` not among `placed` (each placed name takes one).
std::vector<std::string> withoutPlaced(std::vector<std::string> all, const std::vector<std::string>& placed) {
  for (const std::string& name : placed) {
    auto found = std::find(all.begin(), all.end(), name);
    if (found != all.end()) all.erase(found);
  }
  return all;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

}  // namespace

// Known images go to their targets; a collect run gathers the images the
// table does not know as they are (a tidy one only whole files: an
// archive's unknown member stays in it).
void PlacingStep::take(const IdentifiedImage& image) {
  const RunOptions& options = run_.options;
  if (image.entry < 0) {
    if (options.collectMode && (!options.torrentZip || isWholeFile(image.source))) placeFile(image);
    return;
  }
  if (!placement_.ready()) return;
  if (!options.collectMode && !options.preview) logChange(run_, image.source.fileName, table_.displayName(image.entry));
  placement_.recordOwnership(image.entries);
  if (options.torrentZip && activePreview() != nullptr) {
    previewPack(image);
  } else if (options.torrentZip) {
    packLater(image);
  } else {
    placeFile(image);
  }
}

// A collect run moves an archive whole with the first of its images; the
// images after it in that archive went with it, and are not moved again.
bool PlacingStep::wentWithItsArchive(const IdentifiedImage& image, RowOutcome* outcome) const {
  const ImageSource& source = image.source;
  if (!run_.options.collectMode || isWholeFile(source) || source.identity == nullptr) return false;
  if (movedArchive_ != source.fileName || movedIdentity_ != *source.identity) return false;
  outcome->action = movedTo_;
  return true;
}

void PlacingStep::placeFile(const IdentifiedImage& image) {
  const char* fileName = image.source.fileName;
  std::string target;
  Placed placed = Placed::Stays;
  RowOutcome outcome;
  if (wentWithItsArchive(image, &outcome)) {
    record_.complete(record_.ticket(), outcome);
    return;
  }
  if (const char* why = placement_.names().fileTarget(image, &target)) {
    reportUnusableName(fileName, why);
    outcome.action = std::string("none: the new name is ") + why;
    record_.complete(record_.ticket(), outcome);
  } else {
    MovingFile file{fileName, image.source.identity, fileName, image.entry, extensionOf(fileName), record_.ticket()};
    placed = placement_.place(target, file, fileName, &outcome);
    placement_.completeRow(file, outcome);
    // An archive moved whole: its own row says where it went too.
    if (!isWholeFile(image.source) && (placed == Placed::Target || placed == Placed::Duplicate)) {
      record_.complete(record_.fileTicket(), RowOutcome{outcome.action, outcome.placedAt, false, false});
    }
    bool collected = run_.options.collectMode && placed == Placed::Target;
    if (collected && !isWholeFile(image.source) && image.source.identity != nullptr) {
      movedArchive_ = fileName;
      movedIdentity_ = *image.source.identity;
      movedTo_ = outcome.action;
    }
  }
  if (placed != Placed::Not) placement_.countPlaced(image.entries);
}

void PlacingStep::packLater(const IdentifiedImage& image) {
  std::string target, member;
  if (const char* why = placement_.names().archiveTarget(image, &target, &member)) {
    reportUnusableName(image.source.fileName, why);
    record_.row().action = std::string("none: the new name is ") + why;
    placement_.countPlaced(image.entries);
    return;
  }
  std::unique_ptr<ZipItem> item = itemFor(image, record_);
  item->target = target;
  chooseWork(item.get(), image, member);
  zips_.add(std::move(item));
}

// A preview plays the tidy run through without packing: each image's
// archive is a name in the preview's tree, put in place as the real one
// would be, and its source goes (or stays) by the same rules.
void PlacingStep::previewPack(const IdentifiedImage& image) {
  std::string target, member;
  const char* fileName = image.source.fileName;
  if (const char* why = placement_.names().archiveTarget(image, &target, &member)) {
    reportUnusableName(fileName, why);
    placement_.countPlaced(image.entries);
    return;
  }
  PreviewTree& preview = *activePreview();
  bool whole = isWholeFile(image.source);
  RowOutcome outcome;
  if (alreadyPacked(image, member)) {
    MovingFile file{fileName, image.source.identity, fileName, image.entry, ".zip", record_.ticket()};
    Placed placed = placement_.place(target, file, fileName, &outcome);
    if (went(placed)) placement_.countPlaced(image.entries);
    if (went(placed) && !whole) previewMoved_ = true;
    return;
  }
  const char* sourceMember = image.source.memberName != nullptr ? image.source.memberName : "";
  std::string staged = preview.staged(fileName, whole ? "" : sourceMember);
  // The archive's bytes, as the run would write them, so that one already
  // standing at the target is found as the run finds it.
  std::vector<unsigned char> bytes;
  writeTorrentZip(reinterpret_cast<const unsigned char*>(member.data()), member.size(), image.data, image.size, &bytes);
  preview.holds(staged, std::move(bytes));
  MovingFile file{staged.c_str(), nullptr, fileName, image.entry, ".zip", record_.ticket()};
  Placed placed = placement_.place(target, file, ownStem(fileName) + ".zip", &outcome);
  if (placed == Placed::AlreadyThere) preview.alreadyThere(staged, outcome.placedAt, whole);
  if (!went(placed) && placed != Placed::AlreadyThere) return;
  placement_.countPlaced(image.entries);
  if (whole) preview.removes(fileName);
  if (!whole) previewPlaced_.push_back(sourceMember);
}

void PlacingStep::previewArchiveDone(const ArchiveFacts& facts) {
  std::vector<std::string> kept = withoutPlaced(facts.members, previewPlaced_);
  std::size_t placed = previewPlaced_.size();
  bool moved = previewMoved_;
  previewPlaced_.clear();
  previewMoved_ = false;
  PreviewTree& preview = *activePreview();
  if (moved || placed == 0) return;
  if (!facts.complete) {
    preview.keeps(facts.fileName, "it was not read whole: " + facts.incomplete);
  } else if (!kept.empty()) {
    preview.keeps(facts.fileName, "it still holds " + joinNames(kept));
  } else {
    preview.removesArchive(facts.fileName, placed);
  }
}

void PlacingStep::folderDone() {
  zips_.finishAll();
  if (activePreview() != nullptr) placement_.finishPreviewParking();
  placement_.sync();
}

void PlacingStep::archiveDone(const ArchiveFacts& facts) {
  if (!run_.options.torrentZip) return;
  if (activePreview() != nullptr) {
    previewArchiveDone(facts);
  } else {
    zips_.add(archiveDoneItem(facts, record_));
  }
}
