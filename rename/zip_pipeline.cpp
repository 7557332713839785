#include "rename/zip_pipeline.h"

#include <algorithm>

#include "core/log.h"
#include "rename/archive_names.h"
#include "rename/file_moves.h"

namespace {

// Images waiting for a packer, beyond those being packed: enough that the
// packers keep busy while the walk's thread is kept from its core for a
// while (reading, or on a machine shared with others), few enough that the
// copies of the images stay a few megabytes at most.
constexpr std::size_t queuedPerPacker = 8;

// Archives made durable in one step. Each waiting archive holds only its
// names; a batch reaches only as far as the walk's folder anyway.
constexpr std::size_t batchSize = 64;
// A batch waits for an archive's last word (see completesArchive), unless
// the archive holds this many images.
constexpr std::size_t longestBatch = 4 * batchSize;
// Threads syncing a batch's archives at once, a share each: the syncs
// overlap in the file system, which is many times faster on a disk that
// takes milliseconds per sync than syncing them one after another.
constexpr std::size_t syncThreads = 4;
// Batches closed but not yet put in place: past this, the walk waits for
// the oldest (the disk is the slower side).
constexpr std::size_t batchesInHand = 4;

bool went(Placed placed) { return placed == Placed::Target || placed == Placed::Duplicate; }

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The names of `all` not among `placed` (each placed name takes one).
std::vector<std::string> withoutPlaced(std::vector<std::string> all, const std::vector<std::string>& placed) {
  for (const std::string& name : placed) {
    auto found = std::find(all.begin(), all.end(), name);
    if (found != all.end()) all.erase(found);
  }
  return all;
}

}  // namespace

// Started at the first image to pack, once for the run.
WorkerPool& ZipPipeline::pool() {
  if (pool_ == nullptr) {
    unsigned packers = std::max(1u, processorCount());
    pool_ = std::make_unique<WorkerPool>(packers, queuedPerPacker * packers, syncThreads);
  }
  return *pool_;
}

void ZipPipeline::add(std::unique_ptr<ZipItem> item) {
  MessageLog* log = activeMessageLog();
  // What this item's own taking said is behind its mark: it comes out after
  // the items before it are finished.
  item->messageMark = log != nullptr ? log->holdMark() : 0;
  ZipItem& added = *item;
  open_->items.push_back(std::move(item));
  if (log != nullptr) log->hold();
  if (added.kind == ZipItem::Kind::Pack) queuePacking(added.job.get());
  bool awaitsArchiveDone = added.fromArchive && open_->items.size() < longestBatch;
  if (open_->items.size() >= batchSize && !awaitsArchiveDone) closeBatch();
  advanceUntil([] { return true; });
}

// With nothing in hand, nothing recorded is left undone.
void ZipPipeline::finishAll() {
  closeBatch();
  advanceUntil([this] { return closed_.empty(); });
  journal_.finish();
}

// While the queue is full, the walk does what earlier items wait for.
void ZipPipeline::queuePacking(ZipJob* job) {
  WorkerPool& workers = pool();
  for (;;) {
    unsigned long seen = workers.changes();
    if (workers.tryPut(job, WorkerPool::Lane::Pack)) return;
    if (!advance()) workers.waitForChange(seen);
  }
}

void ZipPipeline::closeBatch() {
  if (open_->items.empty()) return;
  advanceUntil([this] { return closed_.size() < batchesInHand; });
  closed_.push_back(std::move(open_));
  open_ = std::make_unique<ZipBatch>();
}

// Does all the work that is ready, then waits for the threads until `done`
// holds. Whatever the threads finish moves the count of changes, so no end
// is missed between the look and the wait.
template <class Done>
void ZipPipeline::advanceUntil(Done done) {
  for (;;) {
    unsigned long seen = pool_ != nullptr ? pool_->changes() : 0;
    while (advance()) {
    }
    if (done()) return;
    pool().waitForChange(seen);
  }
}

// One step of the batches' work that is ready: true when one was taken.
// Every closed batch's archives are synced as soon as they are all made;
// only the oldest batch is put in place, and its sources removed.
bool ZipPipeline::advance() {
  for (auto& batch : closed_) {
    if (batch->stage != ZipBatch::Stage::Packing || !allPacked(*batch)) continue;
    startFilesSync(*batch);
    return true;
  }
  if (closed_.empty()) return false;
  ZipBatch& oldest = *closed_.front();
  if (oldest.stage == ZipBatch::Stage::SyncingFiles && allSynced(oldest)) {
    placeBatch(oldest);
    startFoldersSync(oldest);
    return true;
  }
  if (oldest.stage == ZipBatch::Stage::SyncingFolders && pool().done(oldest.folders)) {
    removePlacedSources(oldest);
    closed_.pop_front();
    return true;
  }
  return false;
}

bool ZipPipeline::allPacked(ZipBatch& batch) {
  while (batch.packed < batch.items.size()) {
    const ZipItem& item = *batch.items[batch.packed];
    if (item.kind == ZipItem::Kind::Pack && !pool().done(*item.job)) return false;
    ++batch.packed;
  }
  return true;
}

bool ZipPipeline::allSynced(const ZipBatch& batch) {
  for (const auto& share : batch.files) {
    if (!pool().done(*share)) return false;
  }
  return true;
}

// Every archive of the batch is on the disk before any of it is placed, so
// that a source never goes for an archive a power cut could still lose.
// The archives are shared out in turn among the sync threads.
void ZipPipeline::startFilesSync(ZipBatch& batch) {
  for (std::size_t i = 0; i < syncThreads; ++i) batch.files.push_back(std::make_unique<DurableFiles>());
  std::size_t made = 0;
  for (const auto& item : batch.items) {
    if (item->kind != ZipItem::Kind::Pack || !item->job->made()) continue;
    batch.files[made++ % syncThreads]->paths.push_back(item->job->staged());
  }
  batch.stage = ZipBatch::Stage::SyncingFiles;
  for (const auto& share : batch.files) pool().tryPut(share.get(), WorkerPool::Lane::Sync);
}

void ZipPipeline::placeBatch(ZipBatch& batch) {
  std::size_t made = 0;
  for (const auto& item : batch.items) {
    if (item->kind != ZipItem::Kind::Pack || !item->job->made()) continue;
    const DurableFiles& share = *batch.files[made % syncThreads];
    const std::string& reason = share.reasons[made / syncThreads];
    ++made;
    if (!reason.empty()) item->job->notDurable(reason);
  }
  placing_ = &batch;
  while (!batch.items.empty()) finishOldest(batch);
  placing_ = nullptr;
}

// The sources the batch placed go once the folders they went to are synced.
void ZipPipeline::startFoldersSync(ZipBatch& batch) {
  // Without a source to remove, the folders wait for the next batch's sync.
  if (!removals_.empty()) batch.folders.folders = journal_.foldersToSync();
  batch.stage = ZipBatch::Stage::SyncingFolders;
  pool().tryPut(&batch.folders, WorkerPool::Lane::Sync);
}

// The item after the oldest: its messages are the next to come out.
const ZipItem* ZipPipeline::nextItem() const {
  for (const auto& batch : closed_) {
    if (!batch->items.empty()) return batch->items.front().get();
  }
  return open_->items.empty() ? nullptr : open_->items.front().get();
}

// What the oldest item says comes out at once; then what was held after
// it, up to the next item's own messages, which wait for that item. After
// a batch's last item, they wait for its removals too.
void ZipPipeline::finishOldest(ZipBatch& batch) {
  MessageLog* log = activeMessageLog();
  if (log != nullptr) log->pause();
  std::unique_ptr<ZipItem> item = std::move(batch.items.front());
  batch.items.pop_front();
  finish(*item);
  if (batch.items.empty()) {
    if (log != nullptr) log->hold();
  } else {
    releaseHeldMessages();
  }
}

void ZipPipeline::releaseHeldMessages() {
  MessageLog* log = activeMessageLog();
  if (log == nullptr) return;
  const ZipItem* next = nextItem();
  if (next == nullptr) {
    log->release();
  } else {
    log->releaseTo(next->messageMark);
    log->hold();
  }
}

void ZipPipeline::finish(ZipItem& item) {
  if (item.kind == ZipItem::Kind::ArchiveDone) {
    archiveDone(item);
    return;
  }
  RowOutcome outcome;
  if (item.kind == ZipItem::Kind::Pack) {
    // A source about to go has its row completed once it went.
    if (finishPacked(item, &outcome)) return;
  } else if (went(place(item, &outcome))) {
    placement_.countPlaced(item.entries);
    if (item.fromArchive) {
      archiveMoved_ = true;
      archiveMovedTo_ = outcome.action;
    }
  }
  placement_.completeRow(movingFileOf(item), outcome);
}

// The item's file goes to its target: the staged archive, or the source
// that already is the archive. A parked archive that cannot be placed goes
// back under the source's own stem: its source is gone by then.
MovingFile ZipPipeline::movingFileOf(const ZipItem& item) const {
  bool packed = item.kind == ZipItem::Kind::Pack;
  const FileIdentity* identity = packed ? nullptr : item.sourceIdentity();
  return MovingFile{item.movingPath(), identity, item.sourceName.c_str(), item.entry, ".zip", item.row};
}

Placed ZipPipeline::place(ZipItem& item, RowOutcome* outcome) {
  bool packed = item.kind == ZipItem::Kind::Pack;
  std::string unparkTo = packed ? ownStem(item.sourceName.c_str()) + ".zip" : item.sourceName;
  return placement_.place(item.target, movingFileOf(item), unparkTo, outcome);
}

bool ZipPipeline::finishPacked(ZipItem& item, RowOutcome* outcome) {
  if (!item.job->made()) {
    logMessage("Cannot write %s: %s ... skipping\n", item.target.c_str(), item.job->failure().c_str());
    outcome->action = "none: cannot write " + item.target + ": " + item.job->failure();
    run_.failed = true;
    return false;
  }
  bool replaces = item.hasIdentity && (item.wholeFile || completesArchive(item));
  StagedArchive archive = item.job->archive();
  journal_.willPlace(item.sourceName, item.identity, replaces, archive);
  Placed placed;
  {
    // Only the staged archive moves while it is placed.
    MoveWatch watch([this, &archive](const char*, const char* to) { journal_.tries(archive, to); });
    placed = place(item, outcome);
  }
  if (!went(placed) && placed != Placed::AlreadyThere) {
    journal_.keeps(archive.staged);
    item.job->discard();
    return false;
  }
  // Its twin stands already: the image is in place, and the staged copy
  // is not needed.
  if (placed == Placed::AlreadyThere) item.job->discard();
  placement_.countPlaced(item.entries);
  // The source goes only for an archive that holds, where it went, what
  // was written; its own messages name it.
  if (!journal_.placedAt(archive, outcome->placedAt)) {
    logMessage("Keeping %s: its archive %s does not hold what was written\n", item.sourceName.c_str(),
               outcome->placedAt.c_str());
    run_.failed = true;
    return false;
  }
  if (item.wholeFile) {
    Removal removal;
    removal.path = item.sourceName;
    removal.identity = item.identity;
    removal.hasIdentity = item.hasIdentity;
    removal.alreadyThere = placed == Placed::AlreadyThere;
    removal.shownName = item.sourceName;
    removal.entry = item.entry;
    removal.row = item.row;
    removal.outcome = *outcome;
    removals_.push_back(std::move(removal));
    return true;
  }
  if (item.fromArchive) placedMembers_.push_back(item.member);
  return false;
}

// True when placing the item's archive is all its source archive still
// waits for: every other member was placed, so the archive goes right
// after. The journal then stands for it as for a plain file, and a run
// killed between the two leaves no second copy.
bool ZipPipeline::completesArchive(const ZipItem& item) const {
  if (!item.fromArchive || archiveMoved_ || placing_ == nullptr || placing_->items.empty()) return false;
  const ZipItem& next = *placing_->items.front();
  if (next.kind != ZipItem::Kind::ArchiveDone || next.sourceName != item.sourceName || !next.complete) return false;
  std::vector<std::string> placed = placedMembers_;
  placed.push_back(item.member);
  return withoutPlaced(next.members, placed).empty();
}

// The source goes only while it is the file whose image was packed: a file
// put under its name meanwhile stays.
bool ZipPipeline::removeSource(const char* path, const FileIdentity* identity) {
  if (identity != nullptr && !sameFileAs(path, *identity)) {
    logMessage("%s changed since it was read: kept beside its archive\n", path);
    return false;
  }
  // Kept in the trash for an undo (or removed for good with "purge").
  bool removed = removePackedSource(run_, path, identity);
  if (removed) return true;
  logMessage("Cannot remove %s: %s\n", path, lastErrorText().c_str());
  run_.failed = true;
  return false;
}

// An archive goes once each of its members is an archive of its own; one
// that holds anything else stays whole, and the run says what kept it. An
// archive none of whose images was placed is left as it is, unsaid. Its own
// row says what became of it.
void ZipPipeline::archiveDone(const ZipItem& item) {
  std::vector<std::string> kept = withoutPlaced(item.members, placedMembers_);
  std::size_t placed = placedMembers_.size();
  placedMembers_.clear();
  bool moved = archiveMoved_;
  archiveMoved_ = false;
  RowOutcome outcome;
  if (moved) {
    outcome.action = archiveMovedTo_;
  } else if (!item.complete) {
    // A listing that is not the whole archive proves nothing of the rest.
    if (placed > 0) {
      logMessage("Keeping %s, which was not read whole: %s\n", item.sourceName.c_str(), item.incomplete.c_str());
    }
    outcome.action = "kept: not read whole: " + item.incomplete;
  } else if (placed == 0) {
    outcome.action = "kept: none of its images was placed";
  } else if (!kept.empty()) {
    logMessage("Keeping %s, which still holds %s\n", item.sourceName.c_str(), joinNames(kept).c_str());
    outcome.action = "kept: it still holds " + joinNames(kept);
  } else {
    Removal removal;
    removal.path = item.sourceName;
    removal.identity = item.identity;
    removal.hasIdentity = item.hasIdentity;
    removal.archive = true;
    removal.images = placed;
    removal.row = item.row;
    removals_.push_back(std::move(removal));
    return;
  }
  record_.complete(item.row, outcome);
}

// The batch's archives are in place: once their names are durable, the
// sources they stand for go, and their rows say so. What they say comes
// out before anything the walk said after the batch's last item.
void ZipPipeline::removePlacedSources(ZipBatch& batch) {
  MessageLog* log = activeMessageLog();
  if (log != nullptr) log->pause();
  removeSources(batch);
  releaseHeldMessages();
}

void ZipPipeline::removeSources(const ZipBatch& batch) {
  if (removals_.empty()) return;
  bool durable = journal_.foldersSynced(batch.folders.folders, batch.folders.reasons);
  if (!durable) run_.failed = true;
  for (const Removal& removal : removals_) {
    bool removed = false;
    if (durable) {
      if (removal.archive && removal.hasIdentity) journal_.willRemove(removal.path, removal.identity);
      removed = removeSource(removal.path.c_str(), removal.hasIdentity ? &removal.identity : nullptr);
    }
    finishRemoval(removal, removed);
  }
  removals_.clear();
}

void ZipPipeline::finishRemoval(const Removal& removal, bool removed) {
  RowOutcome outcome = removal.outcome;
  if (removal.archive) {
    std::size_t placed = removal.images;
    outcome.action = removed ? "removed: its " + std::to_string(placed) + (placed == 1 ? " image was" : " images were") +
                                   " placed"
                             : "kept: it could not be removed";
    record_.complete(removal.row, outcome);
    return;
  }
  if (removed && removal.alreadyThere) {
    logMessage("Removing %s: its archive is %s\n", removal.path.c_str(), outcome.action.c_str());
    outcome.action = "removed: " + outcome.action;
  }
  MovingFile file{removal.path.c_str(), nullptr, removal.shownName.c_str(), removal.entry, ".zip", removal.row};
  placement_.completeRow(file, outcome);
}
