// The steps an identified image goes to, one per run mode (the driver hands
// the run's step to the scanner): renaming, where a known file gets its
// known name inside the rename folder (rename), in its own folder
// (inplace), or is moved under its own name (move); counting (list); and
// collecting, which gathers every image into one folder. Collisions go
// through temporary "{Nuvo}" names (in place) or the duplicates folder with
// numbered names. No move ever replaces a file.
#pragma once

#include <map>
#include <set>
#include <string>

#include "core/run_state.h"
#include "info/info_file.h"
#include "platform/platform.h"
#include "romdb/ownership_journal.h"
#include "romdb/rom_table.h"
#include "rename/target_name.h"
#include "rename/zip_pipeline.h"
#include "scan/scanner.h"

/// Moves files to numbered variants of a path while the plain one is
/// taken. Remembers, per path, how many variants from the first on this
/// run knows to be taken: files are only ever added to the duplicates
/// folder, so those are not asked for again.
class NumberedMoves {
 public:
  /// Moves fileName to targetPath; while that target is taken, tries its
  /// numbered variants (each checked as a file name before it is used).
  /// The result of the last try: AlreadyExists or AccessDenied when the
  /// numbers ran out. `identity`, `reason`: as for moveIdentified.
  MoveResult move(const std::string& targetPath, const char* fileName, const FileIdentity* identity,
                  std::string* reason);
  /// The path of the last move that placed a file.
  const std::string& lastPlaced() const { return lastPlaced_; }

 private:
  std::map<std::string, int> takenVariants_;
  std::string lastPlaced_;
};

/// A file on its way into place: the found file itself, or an archive a
/// tidy run staged for its image.
struct MovingFile {
  /// The file that moves.
  const char* path;
  /// Checked before it moves (null: a staged file of the run's own).
  const FileIdentity* identity;
  /// The found file's name, as messages give it.
  const char* shownName;
  /// The entry it is named after.
  int entry;
  /// The extension its numbered duplicates take.
  std::string extension;
};

/// The step of rename, move and inplace runs: a known image's file is
/// renamed or moved, logged in the changes log and counted; other images
/// are left alone. Nothing is moved once a required folder could not be
/// made. With "zip", each known image is put in place as a TorrentZip
/// archive of its own instead, made beside the walk (ZipPipeline), and its
/// source goes only once that archive is in place.
class RenameStep : public ImageStep, private ZipPlacer {
 public:
  RenameStep(RunState& run, RomTable& table, const InfoConfig& config, FileRecord& record)
      : run_(run), table_(table), config_(config), record_(record), journal_(run, table), zips_(run, record, *this) {}
  ~RenameStep() override { zips_.finishAll(); }
  void take(const IdentifiedImage& image) override;
  void folderDone() override;
  void archiveDone(const ArchiveFacts& facts) override;
  bool takesEachImage() const override { return run_.options.torrentZip; }

 private:
  /// What became of a file: put under its new name (or the duplicates'),
  /// left where it is because its new name cannot be used (it still counts
  /// as found), or not placed at all (a failure, or a file that changed
  /// since it was read: it does not count).
  enum class Placement { Placed, Duplicate, Stays, NotPlaced };

  bool prepareOnce();
  void recordOwnership(const IdentifiedImage& image);
  void countPlaced(const std::vector<int>& entries);
  std::string chooseExtension(const IdentifiedImage& image, int pattern) const;
  std::string newBaseName(const IdentifiedImage& image, int* pattern) const;
  const char* composeTarget(const IdentifiedImage& image, std::string* target) const;
  const char* composeDuplicate(const MovingFile& file, std::string* duplicate) const;
  Placement moveToDuplicates(const std::string& target, const MovingFile& file, RowOutcome* outcome);
  MoveResult parkUnderMarker(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                             std::string* reason, std::string* parkedAt);
  void unparkIfUnplaced(const char* fileName);
  MoveResult moveToTarget(const std::string& target, const MovingFile& file, std::string* reason);
  Placement placeFile(const std::string& target, const MovingFile& file, const std::string& unparkTo,
                      RowOutcome* outcome);
  Placement report(const char* fileName, const std::string& target, MoveResult result, const std::string& reason,
                   RowOutcome* outcome);

  // Tidy runs ("zip").
  void takeForArchive(const IdentifiedImage& image);
  const char* composeArchiveTarget(const IdentifiedImage& image, std::string* target, std::string* member) const;
  bool place(ZipItem& item, RowOutcome* outcome) override;
  void placed(const ZipItem& item) override;

  RunState& run_;
  RomTable& table_;
  const InfoConfig& config_;
  FileRecord& record_;
  bool setupDone_ = false;
  // Made (or found) once per run: rename runs stay in the start folder.
  bool dupesFolderReady_ = false;
  // The targets this run has moved a file to (or found a file already under).
  std::set<std::string> filledTargets_;
  // The files this run parked under "{Nuvo}" names, by that name, with the
  // name each goes back to when it cannot be placed.
  std::map<std::string, std::string> parkedFrom_;
  NumberedMoves numbered_;
  // What this run owns, recorded as each image is placed.
  OwnershipJournal journal_;
  // Last: its destructor finishes the archives in hand, which needs the rest.
  ZipPipeline zips_;
};

/// The step of list runs: a known image is logged in the changes log and
/// counted; no file is touched.
class ListStep : public ImageStep {
 public:
  ListStep(const RunState& run, RomTable& table, FileRecord& record) : run_(run), table_(table), record_(record) {}
  void take(const IdentifiedImage& image) override;

 private:
  const RunState& run_;
  RomTable& table_;
  FileRecord& record_;
};

/// The step of collect runs: every image's file goes to the collect folder
/// (collectImageFile); with "zip", each known image goes there as a
/// TorrentZip archive of its own, and the others as they are.
class CollectStep : public ImageStep, private ZipPlacer {
 public:
  CollectStep(RunState& run, const RomTable& table, FileRecord& record)
      : run_(run), table_(table), record_(record), zips_(run, record, *this) {}
  ~CollectStep() override { zips_.finishAll(); }
  void take(const IdentifiedImage& image) override;
  void folderDone() override { zips_.finishAll(); }
  void archiveDone(const ArchiveFacts& facts) override;
  bool takesEachImage() const override { return run_.options.torrentZip; }

 private:
  bool place(ZipItem& item, RowOutcome* outcome) override;
  void placed(const ZipItem&) override {}

  RunState& run_;
  const RomTable& table_;
  FileRecord& record_;
  ZipPipeline zips_;
};

/// Moves an identified file: with its identity, only while its name still
/// names what was read (else Changed); never replacing. For any other
/// failure *reason gets the system's words.
MoveResult moveIdentified(const char* from, const char* to, const FileIdentity* identity, std::string* reason);

/// The next numbered variant of a path, in place (its last two characters
/// count up: .a78, .a79 ... .a99; .zip, .zi0 ... .z99); false after "Out of
/// temp filenames!".
bool nextNumberedName(std::string* path);

/// Moves the file into the collect folder (collectFolder: "h:\temp\" on
/// Windows, $HOME/temp/ on POSIX), with up to ten tries, each with one more
/// "_" in front of the name. A file that could not be moved is reported,
/// and fails the run.
/// The new path goes to `record`.
void collectImageFile(RunState& run, const char* fileName, const FileIdentity* identity, FileRecord& record);

/// The same for any file on its way (a staged archive, say) under the name
/// `name`: true when it moved, with the row's outcome.
bool collectFile(RunState& run, const MovingFile& file, const std::string& name, RowOutcome* outcome);

/// A found file's name without its extension, and without ".gz" first:
/// the name a tidy run's move and collect give its archive.
std::string ownStem(const char* fileName);

/// Creates one folder; 1 when it exists afterwards, 0 after "Error creating
/// dir" (*reason, when given, then holds the system's words).
int createFolder(const char* path, std::string* reason = nullptr);

/// The folder part of a target: the rename folder or the duplicates folder
/// with the separator, or "." and the separator in place.
std::string folderPrefix(const char* folder);
