// The collection the crash trials work on: one flat folder of plain, ZIP
// and gzip files, most of them copies of known images, every file with
// bytes of its own, so that each can be found again by its content.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TrialFile {
  std::string name;
  std::string bytes;
};

struct TrialCollection {
  std::vector<TrialFile> files;
  int knownCopies = 0;    // copies of known images (plain, zipped, gzipped)
  int knownEntries = 0;   // distinct table entries among them
  int unknownImages = 0;
  int otherFiles = 0;     // damaged images and files that are no image
};

/// `count` files named f0000, f0001, ... (so the walk meets them in this
/// order). Known copies spread evenly over the first 120 table entries and
/// the three kinds, about 7 of each entry per kind: fewer than the 22
/// numbered names (.a78 to .a99) the duplicates folder has for a plain
/// image's name.
TrialCollection makeTrialCollection(int count);

/// Writes every file of the collection into folder.
void writeTrialCollection(const TrialCollection& collection, const std::string& folder);

/// Each file's content, to the file's name. The views point into the
/// collection, which must outlive the index.
using ContentIndex = std::unordered_map<std::string_view, std::string>;
ContentIndex indexByContent(const TrialCollection& collection);

/// A collection database owning the given table entries (ascending).
std::string databaseOwning(const std::vector<int>& entries);
