#include "trial_checks.h"

#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "rename/placement_journal.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> programOutputs = {
    "7800Have.txt", "7800Miss.txt", "7800DupesG.txt", "7800DupesL.txt", "7800Log.txt",
    "7800Scan.txt", "7800Msgs.txt", "Nuvo_ZIP.txt",   "Nuvo_RAR.txt"};
const std::set<std::string> programFolders = {"7800Ren", "7800Dupes"};
// What a killed run may leave while it writes them; the next run clears it.
const std::set<std::string> listStagings = {"7800Have.txt.tmp", "7800Miss.txt.tmp", "7800DupesG.txt.tmp",
                                            "7800DupesL.txt.tmp"};

struct Findings {
  std::map<std::string, std::vector<std::string>> placesOf;  // original name -> where found
  std::vector<std::string> problems;
};

// The one member of a ZIP archive, or empty.
std::string soleMember(const std::string& bytes) {
  if (bytes.compare(0, 4, "PK\x03\x04") != 0) return std::string();
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (zipOpen(ByteSource::inMemory(data, bytes.size()), &zip, &problem) != ZipStatus::Ok) return std::string();
  const ZipEntry* entry = nullptr;
  std::string member;
  if (zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok) {
    member.resize(entry->uncompressedSize);
    auto* dest = reinterpret_cast<unsigned char*>(&member[0]);
    if (zipReadEntry(entry, zip, dest, &problem) != ZipStatus::Ok) member.clear();
  }
  if (zipNextEntry(zip, &entry, &problem) != ZipStatus::End) member.clear();
  zipClose(zip);
  return member;
}

bool isAllowedOutput(const std::string& relative, TrialStage stage) {
  if (programOutputs.count(relative) != 0) return true;
  return stage == TrialStage::AfterKill && listStagings.count(relative) != 0;
}

void checkWorkEntry(const fs::directory_entry& entry, const std::string& relative, const ContentIndex& originals,
                    TrialStage stage, const TrialSetting& setting, Findings* f) {
  bool topLevel = relative.find('/') == std::string::npos;
  if (stage == TrialStage::Finished && relative.find("{Nuvo}") != std::string::npos)
    f->problems.push_back("a {Nuvo} name is left: " + relative);
  if (entry.is_directory()) {
    if (!topLevel || programFolders.count(relative) == 0) f->problems.push_back("unexpected folder: " + relative);
    return;
  }
  if (setting.images != nullptr && isStagingName(relative)) {
    // An archive being written when the run was killed: never a copy of its
    // own (its source is still there), and the next run removes it.
    if (stage == TrialStage::Finished) f->problems.push_back("a staged archive is left: " + relative);
    return;
  }
  std::string bytes = readBytes(entry.path().string());
  if (const TrialFile* original = originalOf(bytes, originals, setting)) {
    f->placesOf[original->name].push_back(relative);
  } else if (!topLevel || !isAllowedOutput(relative, stage)) {
    f->problems.push_back("unexpected file: " + relative + " (" + std::to_string(bytes.size()) + " bytes)");
  }
}

// The sources a killed tidy run put in place as archives and was about to
// remove, as its journal proves them (every archive made of each holds at
// its target; the next run removes them): such a source may stand beside
// its archive until then. Paths made canonical.
std::set<std::string> sourcesBeingReplaced(const TestTree& tree) {
  std::set<std::string> pending;
  for (const PlacementRecord& line : provenSources(readPlacementJournal(tree.bin("Nuvo7800.db.zips")))) {
    pending.insert(fs::weakly_canonical(line.source).string());
  }
  return pending;
}

// A source the journal says goes next, standing beside its archive.
bool journaledDouble(const std::vector<std::string>& places, const fs::path& work,
                     const std::set<std::string>& pending) {
  if (places.size() != 2) return false;
  for (const std::string& place : places) {
    if (pending.count(fs::weakly_canonical(work / place).string()) != 0) return true;
  }
  return false;
}

void checkOriginals(const ContentIndex& originals, const fs::path& work, const std::set<std::string>& pending,
                    Findings* f) {
  std::vector<std::string> names;
  for (const auto& [bytes, file] : originals) names.push_back(file->name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::vector<std::string>& places = f->placesOf[name];
    if (places.size() == 1 || journaledDouble(places, work, pending)) continue;
    std::string line = name + " found " + std::to_string(places.size()) + " times";
    for (const std::string& place : places) line += " " + place;
    f->problems.push_back(line);
  }
}

// Beside the program only the database, its journal (checkOwnershipRecords
// looks at that), the run logs and, after a kill, its staging file; the stand-in for drive
// C stays empty.
void checkProgramFolders(const TestTree& tree, TrialStage stage, const TrialTable& table, Findings* f) {
  for (const auto& entry : fs::directory_iterator(tree.bin())) {
    std::string name = entry.path().filename().string();
    if (name == "nuvo7800" || name == table.databaseName || name == table.journalName()) continue;
    // The run logs that undo takes a run back from.
    if (name == "Nuvo7800.runs") continue;
    if (stage == TrialStage::AfterKill && name == table.databaseName + ".tmp") continue;
    // The record of archives put in place whose sources are still to go.
    if (stage == TrialStage::AfterKill && name == "Nuvo7800.db.zips") continue;
    // The state folder's lock, which a killed run cannot remove.
    if (stage == TrialStage::AfterKill && name == "Nuvo7800.lock") continue;
    f->problems.push_back("unexpected file beside the program: " + name);
  }
  for (const auto& entry : fs::directory_iterator(tree.home()))
    f->problems.push_back("unexpected file in the fallback folder: " + entry.path().filename().string());
}

// The records a database owns, sorted; false when it is not whole: its
// header and whole records, each record once, the table's own in table
// order, others only where the table carries them over.
bool ownedRecords(const std::string& bytes, const TrialTable& table, std::vector<std::string>* owned) {
  std::vector<std::string> records;
  if (bytes.empty() || !readRecords(bytes, table, &records)) return false;
  int last = -1;
  for (const std::string& record : records) {
    auto entry = table.entryOfRecord.find(record);
    if (entry == table.entryOfRecord.end() ? !table.keepsUnknownRecords : entry->second <= last) return false;
    if (entry != table.entryOfRecord.end()) last = entry->second;
  }
  std::sort(records.begin(), records.end());
  if (std::adjacent_find(records.begin(), records.end()) != records.end()) return false;
  *owned = std::move(records);
  return true;
}

bool includes(const std::vector<std::string>& outer, const std::vector<std::string>& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

std::string databaseProblem(const std::string& bytes, TrialStage stage, const TrialSetting& setting) {
  const DatabaseStates& db = setting.database;
  if (db.existedBefore && bytes == db.before) return "";
  if (db.existsAfterClean && bytes == db.clean) return "";
  if (stage == TrialStage::AfterKill) return "the database is neither the old nor the new one";
  std::vector<std::string> owned, before, clean;
  if (!ownedRecords(bytes, *setting.table, &owned)) return "the database is not whole";
  ownedRecords(db.before, *setting.table, &before);
  ownedRecords(db.clean, *setting.table, &clean);
  if (!includes(owned, before) || !includes(clean, owned)) return "the database owns what it should not";
  return "";
}

void checkDatabase(const TestTree& tree, TrialStage stage, const TrialSetting& setting, Findings* f) {
  std::string path = tree.bin(setting.table->databaseName);
  if (!fs::exists(path)) {
    if (setting.database.existedBefore) f->problems.push_back("the database is gone");
    return;
  }
  std::string bytes = readBytes(path);
  std::string problem = databaseProblem(bytes, stage, setting);
  if (!problem.empty()) f->problems.push_back(problem + " (" + std::to_string(bytes.size()) + " bytes)");
}

}  // namespace

const TrialFile* originalOf(const std::string& bytes, const ContentIndex& originals, const TrialSetting& setting) {
  auto original = originals.find(bytes);
  if (original != originals.end()) return original->second;
  if (setting.images == nullptr) return nullptr;
  auto packed = setting.images->find(soleMember(bytes));
  return packed == setting.images->end() ? nullptr : packed->second;
}

bool isStagingName(const std::string& relative) {
  std::size_t slash = relative.rfind('/');
  return relative.compare(slash == std::string::npos ? 0 : slash + 1, 15, "~Nuvo7800-copy-") == 0;
}

std::vector<std::string> checkTrialTree(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                        const TrialSetting& setting) {
  Findings f;
  const fs::path work = tree.work();
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    std::string relative = entry.path().lexically_relative(work).generic_string();
    // The sources a tidy run packed, kept for an undo: no part of the
    // collection any more, and no copy of its images.
    if (setting.images != nullptr && (relative == "7800Trash" || relative.rfind("7800Trash/", 0) == 0)) continue;
    checkWorkEntry(entry, relative, originals, stage, setting, &f);
  }
  std::set<std::string> pending;
  if (stage == TrialStage::AfterKill && setting.images != nullptr) pending = sourcesBeingReplaced(tree);
  checkOriginals(originals, work, pending, &f);
  checkProgramFolders(tree, stage, *setting.table, &f);
  checkDatabase(tree, stage, setting, &f);
  for (std::string& problem : checkOwnershipRecords(tree, originals, stage, setting)) f.problems.push_back(problem);
  return f.problems;
}
