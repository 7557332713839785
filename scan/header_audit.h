// The header audit of a walk ("audit6"): every headered image the walk
// finds has its A78 header judged (core/a78_header.h) against the entry the
// table names it after, and the images with findings are listed in
// 7800Headers.txt with a closing count. Nothing is moved or renamed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "romdb/rom_table.h"
#include "scan/file_record.h"
#include "scan/scanner.h"

class HeaderAuditStep : public ImageStep {
 public:
  HeaderAuditStep(const RomTable& table, FileRecord& record) : table_(table), record_(record) {}
  void take(const IdentifiedImage& image) override;

  /// Writes 7800Headers.txt (staged: a failed write keeps the old file,
  /// says so and fails the run) and says on the console how many images
  /// had findings.
  void writeReport(RunState& run) const;

  std::uint64_t headeredCount() const { return headered_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  const RomTable& table_;
  FileRecord& record_;
  std::uint64_t headered_ = 0;
  std::vector<std::string> lines_;  // one per image with findings
};
