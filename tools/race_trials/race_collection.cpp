/*
 * Builds the fixed collection of a race trial: 48 known images in "work" (entries 0 to 23, each
 * twice), 4 unknown ones, 16 known images of entries 24 to 39 and one unknown image in "work/sub",
 * and an outside folder holding every entry from 120 up. Each file gets the next seed. The rest
 * writes the collection into a tree, indexes it by content and lists the names in one folder.
 */
#include "race_collection.h"

#include <cstdio>

#include "romdb/builtin_table.h"
#include "support/a78_image.h"

namespace {

constexpr std::size_t imageSize = 8320;

std::string numbered(const char* prefix, int i) {
  char name[32];
  // numbered("g", 7) gives "g007.a78", and numbered("theirs-", 120) gives "theirs-120.a78".
  std::snprintf(name, sizeof name, "%s%03d.a78", prefix, i);
  return name;
}

std::string knownImage(int entry, int seed) {
  return makeA78Image(imageSize, knownEntryCrc(KnownRomTable[entry]), static_cast<std::uint32_t>(seed));
}

}  // namespace

RaceCollection makeRaceCollection() {
  RaceCollection c;
  int seed = 1;
  // Two copies each of entries 0-23, so that renaming meets taken names.
  for (int i = 0; i < 48; ++i) c.inside.push_back({"work", numbered("g", i), knownImage(i % 24, seed++)});
  for (int i = 0; i < 4; ++i) c.inside.push_back({"work", numbered("u", i), makeUnknownA78Image(imageSize, seed++)});
  for (int i = 0; i < 16; ++i) c.inside.push_back({"work/sub", numbered("s", i), knownImage(24 + i, seed++)});
  c.inside.push_back({"work/sub", "u-sub.a78", makeUnknownA78Image(imageSize, seed++)});
  // Inside files use only entries 0 to 39, so no outside entry is also inside.
  for (int entry = 120; entry < knownRomCount; ++entry) {
    c.outside.push_back({"outside", numbered("theirs-", entry), knownImage(entry, seed++)});
    c.outsideEntries.push_back(entry);
  }
  return c;
}

void writeRaceCollection(const RaceCollection& collection, const TestTree& tree) {
  for (const auto* files : {&collection.inside, &collection.outside}) {
    for (const RaceFile& file : *files) writeFile(tree.root() + "/" + file.folder + "/" + file.name, file.bytes);
  }
}

std::unordered_map<std::string, const RaceFile*> indexRaceFiles(const std::vector<RaceFile>& files) {
  std::unordered_map<std::string, const RaceFile*> index;
  // A later file with the same bytes replaces an earlier one. The pointers refer into the vector,
  // so it must outlive the index and stay unchanged.
  for (const RaceFile& file : files) index[file.bytes] = &file;
  return index;
}

std::vector<std::string> namesIn(const std::vector<RaceFile>& files, const std::string& folder) {
  std::vector<std::string> names;
  for (const RaceFile& file : files) {
    if (file.folder == folder) names.push_back(file.name);
  }
  return names;
}
