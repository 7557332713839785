// The tree a race trial runs the program in: images in the work folder and
// in its sub-folder "sub", and a folder outside the tree whose images the
// program must never see, each file with bytes of its own.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "support/program_runner.h"

struct RaceFile {
  std::string folder;  // relative to the tree's root: "work", "work/sub" or "outside"
  std::string name;
  std::string bytes;
};

struct RaceCollection {
  std::vector<RaceFile> inside;   // work and work/sub: known images (two copies of some) and unknown ones
  std::vector<RaceFile> outside;  // copies of entries nothing inside is
  std::vector<int> outsideEntries;
};

RaceCollection makeRaceCollection();

/// Writes the collection into the tree.
void writeRaceCollection(const RaceCollection& collection, const TestTree& tree);

/// Each file's content, to the file.
std::unordered_map<std::string, const RaceFile*> indexRaceFiles(const std::vector<RaceFile>& files);

/// The names of the collection's files in one folder ("work", "work/sub").
std::vector<std::string> namesIn(const std::vector<RaceFile>& files, const std::string& folder);
