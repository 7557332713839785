// Where a placement puts an image: the target a run composes for an
// identified image (the known name in the rename folder or in place, the
// file's own name with move, the collect folder), the name of its archive
// and that archive's member in tidy runs ("zip"), and the name a duplicate
// takes. Names only: nothing here touches a file.
#pragma once

#include <string>

#include "core/run_state.h"
#include "info/info_file.h"
#include "romdb/rom_table.h"
#include "scan/scanner.h"

class PlacementNames {
 public:
  PlacementNames(const RunState& run, const RomTable& table, const InfoConfig& config)
      : run_(run), table_(table), config_(config) {}

  /// The image's file's target: "." or the rename folder, then the file's
  /// own name (move) or the pattern folder, the transformed known name and
  /// the extension; the collect folder and the file's own name in collect
  /// runs. Null when it can be used, else why not.
  const char* fileTarget(const IdentifiedImage& image, std::string* target) const;
  /// The image's archive in a tidy run: its target as the file's would be,
  /// with ".zip", and its member, the same name with the image's own
  /// extension. Null when both can be used, else why not.
  const char* archiveTarget(const IdentifiedImage& image, std::string* target, std::string* member) const;
  /// The duplicates folder, then the target's own name (move) or the plain
  /// known name of `entry` with `extension`. Null when it can be used.
  const char* duplicate(const std::string& target, int entry, const std::string& extension, std::string* path) const;

 private:
  std::string chooseExtension(const IdentifiedImage& image, int pattern) const;
  std::string newBaseName(const IdentifiedImage& image, int* pattern) const;
  std::string ownName(const IdentifiedImage& image) const;

  const RunState& run_;
  const RomTable& table_;
  const InfoConfig& config_;
};
