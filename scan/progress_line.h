// What a person at a terminal sees of a walk: a line of progress on the
// error stream, redrawn in place while the walk goes on (for a walk that
// lasts more than a second), cleared before any message, and a closing
// summary, the last thing the run prints. Nothing of it appears when the error stream is a pipe or a file,
// or with quiet, so every other output stays as it is there.
#pragma once

#include <cstdint>
#include <string>

#include "core/log.h"
#include "scan/file_record.h"

class ProgressLine : public StatusLine {
 public:
  /// Shown only when `wanted` and the error stream is a terminal.
  explicit ProgressLine(bool wanted);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Redraws the line with the counts so far and the folder in hand; at
  /// most ten times a second, and not in the first second.
  void update(const FileCounts& counts, const std::string& folder);
  void clear() override;


 private:
  bool shown_;
  bool drawn_ = false;
  std::size_t width_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t last_ = 0;
};

/// The closing summary, on the error stream when it is a terminal and
/// `wanted`: files looked at, images identified, unknown, damaged or
/// unsupported, moved or renamed, duplicates. Broken between its parts into
/// lines that fit the terminal's width.
void printWalkSummary(const FileCounts& counts, bool wanted);

/// The summary's text, its lines no wider than `columns` where its parts
/// allow (a part never breaks), each with its line end.
std::string walkSummaryText(const FileCounts& counts, std::size_t columns);
