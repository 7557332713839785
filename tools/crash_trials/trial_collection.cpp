#include "trial_collection.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/program_runner.h"
#include "support/zip_writer.h"

namespace {

constexpr int entriesUsed = 120;  // entries 120-129 stay missing

std::string numberedName(int i, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "f%04d%s", i, extension);
  return name;
}

// Mostly the smallest size, so that a trial's folder stays small.
std::size_t imageSize(int i) { return i % 11 == 5 ? 32896 : (i % 4 == 1 ? 16512 : 8320); }

// Plain, zipped or gzipped: kind 0, 1 or 2.
TrialFile packed(int i, int kind, const std::string& image, int entry = -1) {
  TrialFile file{numberedName(i, ".a78"), image, entry, image.size()};
  if (kind == 1) file = {numberedName(i, ".zip"), makeZip({{"game.a78", image, true}}), entry, image.size()};
  if (kind == 2) file = {numberedName(i, ".gz"), gzipBytes(image), entry, image.size()};
  return file;
}

std::string extensionOf(const std::string& name) { return name.substr(name.rfind('.')); }

}  // namespace

TrialCollection makeTrialCollection(int count) {
  TrialCollection c;
  std::vector<bool> used(knownRomCount, false);
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 44) {
      c.files.push_back({numberedName(i, ".nfo"), "Notes " + std::to_string(i) + "\n"});
      ++c.otherFiles;
    } else if (i % 100 == 64) {
      std::string cut = makeA78Image(8320, knownEntryCrc(KnownRomTable[i % entriesUsed]), i + 1);
      c.files.push_back({numberedName(i, ".a78"), cut.substr(0, 5000)});
      ++c.otherFiles;
    } else if (i % 10 == 9) {
      c.files.push_back(packed(i, i % 3, makeUnknownA78Image(imageSize(i), i)));
      ++c.unknownImages;
    } else {
      // Every entry in every kind, the copies of one entry spread over the folder.
      int entry = (c.knownCopies * 7) % entriesUsed, kind = (c.knownCopies / entriesUsed) % 3;
      c.files.push_back(packed(i, kind, makeA78Image(imageSize(i), knownEntryCrc(KnownRomTable[entry]), i + 1), entry));
      c.knownEntries += used[entry] ? 0 : 1;
      used[entry] = true;
      ++c.knownCopies;
    }
  }
  return c;
}

void writeTrialCollection(const TrialCollection& collection, const std::string& folder) {
  for (const TrialFile& file : collection.files) writeFile(folder + "/" + file.name, file.bytes);
}

std::string builtInKnownName(const TrialFile& file) {
  static const BuiltInTable table;
  return table.displayName(file.entry) + extensionOf(file.name);
}

TrialCollection scrambleKnownNames(TrialCollection collection) {
  // Per extension, the first copy of each entry, by the known name it earns.
  std::map<std::string, std::map<std::string, TrialFile*>> firstCopies;
  for (TrialFile& file : collection.files) {
    if (file.entry >= 0) firstCopies[extensionOf(file.name)].emplace(builtInKnownName(file), &file);
  }
  for (auto& [extension, byName] : firstCopies) {
    // Each takes the name just before its own, the first the last name.
    std::string previous = byName.rbegin()->first;
    for (auto& [name, file] : byName) {
      file->name = previous;
      previous = name;
    }
  }
  return collection;
}

ContentIndex indexByContent(const TrialCollection& collection) {
  ContentIndex index;
  for (const TrialFile& file : collection.files) index[file.bytes] = &file;
  return index;
}
