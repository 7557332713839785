// The step of every run that moves files: rename, move, inplace and
// collect, with and without "zip". A known image's file goes to its target
// through the run's Placement, logged in the changes log and counted; a
// collect run gathers unknown images too. With "zip" each known image goes
// in place as a TorrentZip archive of its own instead, made beside the walk
// (ZipPipeline), and its source goes only once that archive is in place.
#pragma once

#include "core/run_state.h"
#include "info/info_file.h"
#include "rename/placement.h"
#include "rename/zip_pipeline.h"
#include "romdb/rom_table.h"
#include "scan/file_record.h"
#include "scan/scanner.h"

class PlacingStep : public ImageStep {
 public:
  PlacingStep(RunState& run, RomTable& table, const InfoConfig& config, FileRecord& record)
      : run_(run), table_(table), record_(record), placement_(run, table, config, record), zips_(run, record, placement_) {}
  ~PlacingStep() override { zips_.finishAll(); }
  void take(const IdentifiedImage& image) override;
  void folderDone() override;
  void archiveDone(const ArchiveFacts& facts) override;
  bool takesEachImage() const override { return run_.options.torrentZip; }

 private:
  void placeFile(const IdentifiedImage& image);
  bool wentWithItsArchive(const IdentifiedImage& image, RowOutcome* outcome) const;
  void packLater(const IdentifiedImage& image);
  void previewPack(const IdentifiedImage& image);
  void previewArchiveDone(const ArchiveFacts& facts);

  RunState& run_;
  RomTable& table_;
  FileRecord& record_;
  Placement placement_;
  // The archive this run last moved whole, with where it went: its other
  // images went with it.
  std::string movedArchive_;
  FileIdentity movedIdentity_;
  std::string movedTo_;
  // A preview's archive in hand: the members it would have packed, and
  // whether it would have moved as it is.
  std::vector<std::string> previewPlaced_;
  bool previewMoved_ = false;
  // Last: its destructor finishes the archives in hand, which needs the rest.
  ZipPipeline zips_;
};
