#include "trial_collection.h"

#include <cstdio>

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
TrialFile packed(int i, int kind, const std::string& image) {
  switch (kind) {
    case 0: return {numberedName(i, ".a78"), image};
    case 1: return {numberedName(i, ".zip"), makeZip({{"game.a78", image, true}})};
    default: return {numberedName(i, ".gz"), gzipBytes(image)};
  }
}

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
      c.files.push_back(packed(i, kind, makeA78Image(imageSize(i), knownEntryCrc(KnownRomTable[entry]), i + 1)));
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

ContentIndex indexByContent(const TrialCollection& collection) {
  ContentIndex index;
  for (const TrialFile& file : collection.files) index[file.bytes] = file.name;
  return index;
}

std::string databaseOwning(const std::vector<int>& entries) {
  std::string bytes("NUVO\0\0\0\x0a", 8);
  for (int entry : entries) {
    std::uint32_t crc = knownEntryCrc(KnownRomTable[entry]);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(crc >> shift);
  }
  return bytes;
}
