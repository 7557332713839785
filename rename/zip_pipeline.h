// The order of a tidy run's work. Each identified image is packed into its
// own TorrentZip archive by the run's packing threads (ZipJob on a
// WorkerPool, one thread per core), while the walk reads on; the archives
// are put in place, and their sources removed, strictly in the order the
// images came, and every message comes out in that order too: what the
// walk says meanwhile is held back until the images before it are done
// with. The images wait for a packer in a short queue; the archives made
// wait in batches, without their images, so that a batch is made durable
// in one step on the sync threads before any of it is put in place (one
// sync per archive cost more than packing it), and its sources go once
// the folders it was put in are synced, there too. The walk's thread puts
// archives in place and removes sources as each step of the oldest batch
// ends, looking in after each image it hands over; it waits only when the
// queue is full, when too many batches are in hand, or when it leaves the
// folder. Memory stays flat whatever the collection.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/platform.h"
#include "rename/placement.h"
#include "rename/placement_journal.h"
#include "rename/worker_pool.h"
#include "rename/zip_job.h"
#include "scan/file_record.h"

/// One image on its way to its own archive, or an archive all of whose
/// images were handed over.
struct ZipItem {
  enum class Kind {
    Pack,         ///< packed by `job`, then the archive is put in place
    MoveAsItIs,   ///< the source already is the archive to be: it moves
    ArchiveDone,  ///< the archive of the items before may go
  };
  Kind kind = Kind::Pack;
  std::unique_ptr<ZipJob> job;
  /// The found file, in the current folder of the walk.
  std::string sourceName;
  FileIdentity identity;
  bool hasIdentity = false;
  /// A plain or gzip file: it goes once its archive is in place.
  bool wholeFile = false;
  /// The image came from a member of an archive (ZIP, RAR, 7z): `member`.
  bool fromArchive = false;
  std::string member;
  std::string target;
  int entry = -1;
  std::vector<int> entries;
  /// The image's row; ArchiveDone: the archive's own row.
  RowTicket row;
  /// ArchiveDone: every member of the archive but folders, and whether
  /// the listing was the whole archive (else it never goes; see why).
  std::vector<std::string> members;
  bool complete = true;
  std::string incomplete;
  /// The held messages that come before this item's own (see MessageLog).
  std::size_t messageMark = 0;

  const FileIdentity* sourceIdentity() const { return hasIdentity ? &identity : nullptr; }
  /// The file that moves into place: the staged archive or the source.
  const char* movingPath() const { return kind == Kind::Pack ? job->staged().c_str() : sourceName.c_str(); }
};

/// A source whose archives the batch put in place, and its row, which says
/// what became of it once it went (or could not).
struct Removal {
  std::string path;
  FileIdentity identity;
  bool hasIdentity = false;
  /// An archive all of whose images were placed (`images` of them), rather
  /// than a plain or gzip file.
  bool archive = false;
  std::size_t images = 0;
  /// A plain or gzip file whose archive stood in place from before.
  bool alreadyThere = false;
  std::string shownName;
  int entry = -1;
  RowTicket row;
  RowOutcome outcome;
};

/// The syncs of a batch, run on the sync threads: first its staged archives
/// (a share of them each), then (once they are in place) the folders they
/// went to.
class DurableFiles : public PoolTask {
 public:
  void run() override { reasons = makeFilesDurable(paths); }
  std::vector<std::string> paths;
  std::vector<std::string> reasons;
};
class DurableFolders : public PoolTask {
 public:
  void run() override { reasons = makeFoldersDurable(folders); }
  std::vector<std::string> folders;
  std::vector<std::string> reasons;
};

/// Items made durable and put in place together.
struct ZipBatch {
  enum class Stage { Packing, SyncingFiles, SyncingFolders };
  Stage stage = Stage::Packing;
  std::deque<std::unique_ptr<ZipItem>> items;
  // Items from the front whose packing is known to be over.
  std::size_t packed = 0;
  std::vector<std::unique_ptr<DurableFiles>> files;
  DurableFolders folders;
};

class ZipPipeline {
 public:
  ZipPipeline(RunState& run, FileRecord& record, Placement& placement)
      : run_(run), record_(record), placement_(placement), journal_(run) {}
  ~ZipPipeline() { finishAll(); }
  ZipPipeline(const ZipPipeline&) = delete;
  ZipPipeline& operator=(const ZipPipeline&) = delete;

  /// Takes an item at the end of the line (queueing its packing, which
  /// waits only while the queue is full), closes the batch once it is
  /// full, and carries on with whatever work of earlier items is ready.
  void add(std::unique_ptr<ZipItem> item);
  /// Finishes every item in hand (the walk leaves the folder).
  void finishAll();

 private:
  WorkerPool& pool();
  void queuePacking(ZipJob* job);
  void closeBatch();
  template <class Done>
  void advanceUntil(Done done);
  bool advance();
  bool allPacked(ZipBatch& batch);
  bool allSynced(const ZipBatch& batch);
  void startFilesSync(ZipBatch& batch);
  void placeBatch(ZipBatch& batch);
  void startFoldersSync(ZipBatch& batch);
  const ZipItem* nextItem() const;
  void finishOldest(ZipBatch& batch);
  void releaseHeldMessages();
  void finish(ZipItem& item);
  MovingFile movingFileOf(const ZipItem& item) const;
  Placed place(ZipItem& item, RowOutcome* outcome);
  /// True when the item's source waits for its removal, which completes
  /// its row.
  bool finishPacked(ZipItem& item, RowOutcome* outcome);
  void archiveDone(const ZipItem& item);
  bool completesArchive(const ZipItem& item) const;
  bool removeSource(const char* path, const FileIdentity* identity);
  void removePlacedSources(ZipBatch& batch);
  void removeSources(const ZipBatch& batch);
  void finishRemoval(const Removal& removal, bool removed);

  // First: its threads end after every item that could still use them.
  std::unique_ptr<WorkerPool> pool_;
  RunState& run_;
  FileRecord& record_;
  Placement& placement_;
  PlacementJournal journal_;
  // The batch being filled, and the batches closed, oldest first: only the
  // oldest is put in place.
  std::unique_ptr<ZipBatch> open_ = std::make_unique<ZipBatch>();
  std::deque<std::unique_ptr<ZipBatch>> closed_;
  // The batch being put in place: its next item tells whether an archive's
  // last image is in hand.
  const ZipBatch* placing_ = nullptr;
  // The members of the archive in hand placed so far, and whether the
  // archive itself moved as it was.
  std::vector<std::string> placedMembers_;
  bool archiveMoved_ = false;
  std::string archiveMovedTo_;
  // Sources whose archives the oldest batch put in place: they go once
  // those are durable (one folder sync per folder and batch), and their
  // rows wait for that.
  std::vector<Removal> removals_;
};
