// The collection the crash trials work on: one flat folder of plain, ZIP
// and gzip files, most of them copies of known images, every file with
// bytes of its own, so that each can be found again by its content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TrialFile {
  std::string name;
  std::string bytes;
  int entry = -1;             // the built-in entry of a known image's copy, else -1
  std::size_t imageSize = 0;  // of the image inside, header included
  std::string image = "";     // the image inside (empty for files that hold none)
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

/// The same files, but the first copy of each entry in each kind carries the
/// known name (with its own extension) of another image of that kind: the
/// one whose known name follows its own in the walk's order, so that nearly
/// every one of them finds its known name held by a file the walk has still
/// to reach, and an in-place run parks it under a "{Nuvo}" name.
TrialCollection scrambleKnownNames(TrialCollection collection);

/// The name an in-place run gives a known copy: its entry's name in the
/// built-in table and the file's own extension.
std::string builtInKnownName(const TrialFile& file);

/// Each file's content, to the file. The views and pointers point into the
/// collection, which must outlive the index.
using ContentIndex = std::unordered_map<std::string_view, const TrialFile*>;
ContentIndex indexByContent(const TrialCollection& collection);

/// Each known copy's image, to the file: what a run that packs images
/// into archives of their own leaves of it.
ContentIndex indexByImage(const TrialCollection& collection);
