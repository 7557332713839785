// The ownership records a run leaves: a rename moves files out of the walk's
// reach, so what it placed must be remembered in the database or in the
// journal beside it from the moment the file is placed.
#include <filesystem>
#include <set>

#include "trial_checks.h"

namespace fs = std::filesystem;

namespace {

struct Records {
  std::set<std::string> owned;
  std::vector<std::string> problems;
};

// Takes in a file of records; a missing one holds none.
void readRecordFile(const std::string& path, const char* what, const TrialTable& table, Records* records) {
  if (!fs::exists(path)) return;
  std::vector<std::string> found;
  if (!readRecords(readBytes(path), table, &found)) {
    records->problems.push_back(std::string("the ") + what + " is not whole");
  }
  records->owned.insert(found.begin(), found.end());
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// A known image the run has placed: where the next rename will not walk
// it again, or in place under the name it earns.
bool placedByTheRun(const TrialFile& file, const std::string& relative, const TrialSetting& setting) {
  if (startsWith(relative, "7800Ren/") || startsWith(relative, "7800Dupes/")) return true;
  return setting.inPlace && relative == builtInKnownName(file);
}

}  // namespace

std::vector<std::string> checkOwnershipRecords(const TestTree& tree, const ContentIndex& originals, TrialStage stage,
                                               const TrialSetting& setting) {
  const TrialTable& table = *setting.table;
  Records records;
  readRecordFile(tree.bin(table.databaseName), "database", table, &records);
  const std::string journal = tree.bin(table.journalName());
  if (stage == TrialStage::AfterKill) {
    readRecordFile(journal, "journal", table, &records);
  } else if (fs::exists(journal)) {
    records.problems.push_back("the journal is left: " + table.journalName());
  }
  const fs::path work = tree.work();
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    auto original = originals.find(entry.is_regular_file() ? readBytes(entry.path().string()) : std::string());
    if (original == originals.end() || original->second->entry < 0) continue;
    const TrialFile& file = *original->second;
    std::string relative = entry.path().lexically_relative(work).generic_string();
    if (stage == TrialStage::AfterKill && !placedByTheRun(file, relative, setting)) continue;
    if (records.owned.count(table.recordOf(file)) == 0) {
      records.problems.push_back("ownership record lost: " + relative + " (" + file.name + ")");
    }
  }
  return records.problems;
}
