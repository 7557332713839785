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

// The name behind the last separator of a path or member name ("/" or "\\").
std::string lastName(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
  return path.substr(start);
}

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
// image's own name without its extension, as move keeps a file's own name.
// An archive's member is named by its member's name (an archive may hold
// several images, and each is a file of its own once packed); a plain or
// gzip file by the file's.
std::string PlacementNames::ownName(const IdentifiedImage& image) const {
  const char* member = image.source.memberName;
  if (member == nullptr) return ownStem(image.source.fileName);
  std::string name = lastName(member);
  name.resize(cutAtLastDot(name.c_str()));
  return name;
}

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

const char* PlacementNames::duplicate(const std::string& target, int entry, const std::string& extension,
                                      std::string* path) const {
  std::string folder = folderPrefix(dupesDirName);
  if (run_.options.moveFiles) return composeTarget(folder.c_str(), "", lastName(target), path);
  return composeTarget(folder.c_str(), "", std::string(table_.displayName(entry)) + extension, path);
}
