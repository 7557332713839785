// The step of list runs: a known image is logged in the changes log and
// counted; no file is touched.
#pragma once

#include "core/run_state.h"
#include "romdb/rom_table.h"
#include "scan/file_record.h"
#include "scan/scanner.h"

class ListStep : public ImageStep {
 public:
  ListStep(const RunState& run, RomTable& table, FileRecord& record) : run_(run), table_(table), record_(record) {}
  void take(const IdentifiedImage& image) override;
  bool movesNothing() const override { return true; }

 private:
  const RunState& run_;
  RomTable& table_;
  FileRecord& record_;
};
