// The order of a tidy run's work. Each identified image is packed into its
// own TorrentZip archive on a thread beside the walk (ZipJob), while the
// walk reads on; the archives are put in place, and their sources removed,
// strictly in the order the images came, and every message comes out in
// that order too: what the walk says meanwhile is held back until the
// images before it are done with. A few images are packed at once at most;
// the archives made wait in a batch, without their images, so that the
// batch is made durable in one step before any of it is put in place (one
// sync per archive cost more than packing it). Memory stays flat whatever
// the collection.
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

class ZipPipeline {
 public:
  ZipPipeline(RunState& run, FileRecord& record, Placement& placement)
      : run_(run), record_(record), placement_(placement), journal_(run) {}
  ~ZipPipeline() { finishAll(); }
  ZipPipeline(const ZipPipeline&) = delete;
  ZipPipeline& operator=(const ZipPipeline&) = delete;

  /// Takes an item at the end of the line (starting its packing), waits
  /// for the oldest packing while more are packing than the cores can
  /// pack, and finishes the batch once it is full.
  void add(std::unique_ptr<ZipItem> item);
  /// Finishes every item in hand (the walk leaves the folder).
  void finishAll();

 private:
  void finishBatch();
  void makeBatchDurable();
  void finishOldest();
  void finish(ZipItem& item);
  MovingFile movingFileOf(const ZipItem& item) const;
  Placed place(ZipItem& item, RowOutcome* outcome);
  /// True when the item's source waits for its removal, which completes
  /// its row.
  bool finishPacked(ZipItem& item, RowOutcome* outcome);
  void archiveDone(const ZipItem& item);
  bool completesArchive(const ZipItem& item) const;
  bool removeSource(const char* path, const FileIdentity* identity);
  void removePlacedSources();
  void finishRemoval(const Removal& removal, bool removed);

  RunState& run_;
  FileRecord& record_;
  Placement& placement_;
  PlacementJournal journal_;
  std::deque<std::unique_ptr<ZipItem>> items_;
  // The jobs of items_ still packing (or not yet waited for), oldest first.
  std::deque<ZipJob*> packing_;
  // The members of the archive in hand placed so far, and whether the
  // archive itself moved as it was.
  std::vector<std::string> placedMembers_;
  bool archiveMoved_ = false;
  std::string archiveMovedTo_;
  // Sources whose archives the batch put in place: they go once those are
  // durable (one folder sync per folder and batch), and their rows wait
  // for that.
  std::vector<Removal> removals_;
};
