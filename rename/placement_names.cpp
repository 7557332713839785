#include "rename/placement_names.h"

#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/text.h"
#include "info/pattern_match.h"
#include "platform/platform.h"
#include "rename/archive_names.h"
#include "rename/file_moves.h"
#include "rename/name_options.h"
#include "rename/target_name.h"

namespace {

constexpr const char* archiveExtension = ".zip";

}  // namespace

std::string PlacementNames::chooseExtension(const IdentifiedImage& image, int pattern) const {
  if (image.source.fromContainer()) return image.source.extension;
  const char* patternExtension = config_.record(pattern).extension;
  if (pattern >= 0 && patternExtension[0] != '\0') return std::string(".") + patternExtension;
  return lowerCopy(extensionOf(image.source.fileName));
}

// The new name without folder or extension: the transformed known name.
// *pattern gets the pattern the entry matches.
std::string PlacementNames::newBaseName(const IdentifiedImage& image, int* pattern) const {
  const RunOptions& options = run_.options;
  *pattern = (options.infoDirs && config_.loaded && !options.moveFiles) ? matchPattern(config_, table_, image.entry)
                                                                         : -1;
  if (options.moveFiles) return std::string();
  char name[nameBufferSize];
  // A DAT's names may be longer than any built-in one: never cut, like paths.
  if (!copyText(name, sizeof name, table_.displayName(image.entry))) return std::string();
  return applyNameOptions(name, options);
}

// The name a tidy run's move and collect give an image's archive: the
// found file's own stem.
std::string PlacementNames::ownName(const IdentifiedImage& image) const { return ownStem(image.source.fileName); }

const char* PlacementNames::fileTarget(const IdentifiedImage& image, std::string* target) const {
  const RunOptions& options = run_.options;
  if (options.collectMode) return composeTarget(collectFolder().c_str(), "", image.source.fileName, target);
  std::string folder = folderPrefix(options.inPlace ? "." : renDirName);
  if (options.moveFiles) return composeTarget(folder.c_str(), "", image.source.fileName, target);
  int pattern = -1;
  std::string name = newBaseName(image, &pattern);
  if (name.empty()) return "too long";
  return composeTarget(folder.c_str(), config_.record(pattern).folder, name + chooseExtension(image, pattern), target);
}

const char* PlacementNames::archiveTarget(const IdentifiedImage& image, std::string* target,
                                          std::string* member) const {
  const RunOptions& options = run_.options;
  int pattern = -1;
  std::string name = options.moveFiles ? ownName(image) : newBaseName(image, &pattern);
  if (name.empty()) return "too long";
  *member = name + memberExtension(image, table_);
  if (const char* why = unusableFileName(*member)) return why;
  std::string folder = options.collectMode ? collectFolder() : folderPrefix(options.inPlace ? "." : renDirName);
  return composeTarget(folder.c_str(), config_.record(pattern).folder, name + archiveExtension, target);
}

const char* PlacementNames::duplicate(const char* shownName, int entry, const std::string& extension,
                                      std::string* path) const {
  std::string folder = folderPrefix(dupesDirName);
  if (run_.options.moveFiles) {
    std::string own = shownName;
    if (run_.options.torrentZip) own = ownStem(shownName) + extension;
    return composeTarget(folder.c_str(), "", own, path);
  }
  return composeTarget(folder.c_str(), "", std::string(table_.displayName(entry)) + extension, path);
}
