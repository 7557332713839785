#include "trial_checks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "romdb/builtin_table.h"
#include "support/a78_image.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> programOutputs = {
    "7800Have.txt", "7800Miss.txt", "7800DupesG.txt", "7800DupesL.txt", "7800Log.txt",
    "7800Scan.txt", "7800Msgs.txt", "Nuvo_ZIP.txt",   "Nuvo_RAR.txt"};
const std::set<std::string> programFolders = {"7800Ren", "7800Dupes"};

struct Findings {
  std::map<std::string, std::vector<std::string>> placesOf;  // original name -> where found
  std::vector<std::string> problems;
};

bool isAllowedOutput(const std::string& relative, TrialStage stage) {
  if (programOutputs.count(relative) != 0) return true;
  return stage == TrialStage::AfterKill && relative == "7800Have.txt.tmp";
}

void checkWorkEntry(const fs::directory_entry& entry, const std::string& relative, const ContentIndex& originals,
                    TrialStage stage, Findings* f) {
  bool topLevel = relative.find('/') == std::string::npos;
  if (stage == TrialStage::Finished && relative.find("{Nuvo}") != std::string::npos)
    f->problems.push_back("a {Nuvo} name is left: " + relative);
  if (entry.is_directory()) {
    if (!topLevel || programFolders.count(relative) == 0) f->problems.push_back("unexpected folder: " + relative);
    return;
  }
  std::string bytes = readBytes(entry.path().string());
  auto original = originals.find(bytes);
  if (original != originals.end()) {
    f->placesOf[original->second].push_back(relative);
  } else if (!topLevel || !isAllowedOutput(relative, stage)) {
    f->problems.push_back("unexpected file: " + relative + " (" + std::to_string(bytes.size()) + " bytes)");
  }
}

void checkOriginals(const ContentIndex& originals, Findings* f) {
  std::vector<std::string> names;
  for (const auto& [bytes, name] : originals) names.push_back(name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::vector<std::string>& places = f->placesOf[name];
    if (places.size() == 1) continue;
    std::string line = name + " found " + std::to_string(places.size()) + " times";
    for (const std::string& place : places) line += " " + place;
    f->problems.push_back(line);
  }
}

// Beside the program only the database and, after a kill, its staging file;
// the stand-in for drive C stays empty.
void checkProgramFolders(const TestTree& tree, TrialStage stage, Findings* f) {
  for (const auto& entry : fs::directory_iterator(tree.bin())) {
    std::string name = entry.path().filename().string();
    if (name == "nuvo7800" || name == "Nuvo7800.db") continue;
    if (stage == TrialStage::AfterKill && name == "Nuvo7800.db.tmp") continue;
    f->problems.push_back("unexpected file beside the program: " + name);
  }
  for (const auto& entry : fs::directory_iterator(tree.home()))
    f->problems.push_back("unexpected file in the fallback folder: " + entry.path().filename().string());
}

// The table entries a database owns, in its order; false when it is not
// whole (header, whole records, known entries in ascending table order).
bool ownedEntries(const std::string& bytes, std::vector<int>* entries) {
  if (bytes.size() < 8 || bytes.compare(0, 8, std::string("NUVO\0\0\0\x0a", 8)) != 0) return false;
  if ((bytes.size() - 8) % 4 != 0) return false;
  for (std::size_t at = 8; at < bytes.size(); at += 4) {
    std::uint32_t crc = 0;
    for (int k = 0; k < 4; ++k) crc = (crc << 8) | static_cast<unsigned char>(bytes[at + k]);
    int entry = -1;
    for (int i = 0; i < knownRomCount && entry < 0; ++i) entry = knownEntryCrc(KnownRomTable[i]) == crc ? i : -1;
    if (entry < 0 || (!entries->empty() && entry <= entries->back())) return false;
    entries->push_back(entry);
  }
  return true;
}

bool includes(const std::vector<int>& outer, const std::vector<int>& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

std::string databaseProblem(const std::string& bytes, TrialStage stage, const DatabaseStates& db) {
  if (db.existedBefore && bytes == db.before) return "";
  if (db.existsAfterClean && bytes == db.clean) return "";
  if (stage == TrialStage::AfterKill) return "the database is neither the old nor the new one";
  std::vector<int> owned, before, clean;
  if (!ownedEntries(bytes, &owned)) return "the database is not whole";
  ownedEntries(db.before, &before);
  ownedEntries(db.clean, &clean);
  if (!includes(owned, before) || !includes(clean, owned)) return "the database owns what it should not";
  return "";
}

void checkDatabase(const TestTree& tree, TrialStage stage, const DatabaseStates& db, Findings* f) {
  std::string path = tree.bin("Nuvo7800.db");
  if (!fs::exists(path)) {
    if (db.existedBefore) f->problems.push_back("the database is gone");
    return;
  }
  std::string bytes = readBytes(path);
  std::string problem = databaseProblem(bytes, stage, db);
  if (!problem.empty()) f->problems.push_back(problem + " (" + std::to_string(bytes.size()) + " bytes)");
}

}  // namespace

std::vector<std::string> checkTrialTree(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                        const DatabaseStates& database) {
  Findings f;
  const fs::path work = tree.work();
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    checkWorkEntry(entry, entry.path().lexically_relative(work).generic_string(), originals, stage, &f);
  }
  checkOriginals(originals, &f);
  checkProgramFolders(tree, stage, &f);
  checkDatabase(tree, stage, database, &f);
  return f.problems;
}
