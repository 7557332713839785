// What a person at a terminal sees of a walk: a line of progress on the
// error stream, redrawn in place while the walk goes on (for a walk that
// lasts more than a second), cleared before any message, and a closing
// summary. Nothing of it appears when the error stream is a pipe or a file,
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

  /// The closing line: files looked at, images identified, unknown,
  /// damaged or unsupported, moved or renamed, duplicates.
  void summarize(const FileCounts& counts);

 private:
  bool shown_;
  bool drawn_ = false;
  std::size_t width_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t last_ = 0;
};
