#include "romdb/collection_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "romdb/collection_database.h"
#include "romdb/ownership_journal.h"

namespace {

constexpr const char* haveListName = "7800Have";

bool isControlOrBlank(unsigned char c) { return c == ' ' || c < 32 || c == 127; }

// One line, however long (a DAT's names may be longer than any built-in
// one), with its line end; false at the end.
bool readLine(FILE* file, std::string* line) {
  line->clear();
  char piece[256];
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    *line += piece;
    if (line->back() == '\n') break;
  }
  return !line->empty();
}

// What a Have list says of one table: the names it lists, and whose they
// are (its mark line, and the count of its heading). The list of a run of
// several DATs holds one such group per DAT, each opened by its heading.
struct HaveList {
  std::vector<std::string> names;
  std::string mark;
  long entries = -1;  // the heading's "of N", when there is one
  bool headed = false;
};

// Lines of fewer than 3 characters, their line end counted, and lines that
// begin with a blank or a control character (the heading, the blank line)
// name no entry.
std::vector<HaveList> readHaveList(FILE* file) {
  std::vector<HaveList> groups(1);
  std::string line;
  while (readLine(file, &line)) {
    bool tooShort = line.size() < 3;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    HaveList* list = &groups.back();
    if (line.rfind(haveListMarkPrefix, 0) == 0) {
      list->mark = line.substr(1);
    } else if (line.rfind(" You have ", 0) == 0) {
      if (list->headed || !list->mark.empty() || !list->names.empty()) {
        groups.emplace_back();
        list = &groups.back();
      }
      list->headed = true;
      const char* of = std::strstr(line.c_str(), " of ");
      if (of != nullptr) list->entries = std::strtol(of + 4, nullptr, 10);
    } else if (!tooShort && !isControlOrBlank(static_cast<unsigned char>(line[0]))) {
      list->names.push_back(line);
    }
  }
  return groups;
}

// A list is the memory of the table that wrote it, and of no other: a DAT's
// carries its mark; the built-in table's has none and counts its entries.
bool writtenFor(const HaveList& list, const RomTable& table) {
  if (list.mark != table.listMark()) return false;
  return !table.listMark().empty() || list.entries < 0 || list.entries == table.entryCount();
}

// The list is searched forward only, from the entry that matched the
// previous line: it must stand in table order, as the program writes it.
// The entries of each name are looked up, not searched for, so a long list
// of names that match nothing costs no more than a short one.
void markListed(const HaveList& list, RomTable& table) {
  std::unordered_map<std::string_view, std::vector<int>> byName;
  for (int entry = 0; entry < table.entryCount(); ++entry) byName[table.displayName(entry)].push_back(entry);
  int start = 0;
  for (const std::string& name : list.names) {
    auto found = byName.find(name);
    if (found == byName.end()) continue;
    const std::vector<int>& entries = found->second;
    auto at = std::lower_bound(entries.begin(), entries.end(), start);
    if (at == entries.end()) continue;
    table.markOwned(*at);
    start = *at;
  }
}

}  // namespace

void loadOwnership(const RunState& run, RomTable& table) {
  for (int index = 0; index < table.partCount(); ++index) {
    RomTable& part = table.part(index);
    bool fromDatabase = readDatabase(run, part);
    if (fromDatabase && !run.options.messExport) {
      logMessage("Found %s, Ignoring %s\n", part.databaseFileName().c_str(), haveListName);
    }
    if (!fromDatabase) loadHaveList(run, part);
    mergeJournal(run, part);
  }
}

void loadHaveList(const RunState& run, RomTable& table) {
  FILE* file = openOutputFile(run.folders, haveListName, "r");
  if (file == nullptr) return;
  std::vector<HaveList> groups = readHaveList(file);
  std::fclose(file);
  for (const HaveList& list : groups) {
    if (!writtenFor(list, table)) continue;
    markListed(list, table);
    return;
  }
  logMessage("%s.txt lists another table's images: not read\n", haveListName);
}

namespace {

// The Miss list's names, gathered and written in large pieces: a DAT's list
// can run to megabytes.
class NameWriter {
 public:
  explicit NameWriter(FILE* file) : file_(file), piece_(std::size_t(1) << 16) {}
  ~NameWriter() { std::fwrite(piece_.data(), 1, used_, file_); }
  NameWriter(const NameWriter&) = delete;
  NameWriter& operator=(const NameWriter&) = delete;

  void line(const char* name) {
    text(name, std::strlen(name));
    text("\n", 1);
  }

  void text(const char* bytes, std::size_t length) {
    if (used_ + length > piece_.size()) {
      std::fwrite(piece_.data(), 1, used_, file_);
      used_ = 0;
      if (length > piece_.size()) piece_.resize(length);
    }
    std::memcpy(piece_.data() + used_, bytes, length);
    used_ += length;
  }

 private:
  FILE* file_;
  std::vector<char> piece_;
  std::size_t used_ = 0;
};

// One part's group of the Miss list: its heading (with the part's mark in a
// run of several DATs, as its Have list has), then its missing entries.
struct MissGroup {
  int missing = 0;
  int excluded = 0;
  std::string count;  // the heading's line of counts
  std::string mark;   // the part's mark, or empty

  std::string logged() const { return count + "\n" + (mark.empty() ? "" : mark + "\n") + "\n"; }
  // Every line of the heading begins with a blank: none of them is a name.
  std::string written() const { return " " + count + "\n" + (mark.empty() ? "" : " " + mark + "\n") + "\n"; }
};

MissGroup missGroup(const RomTable& table, int index, const std::vector<bool>& listed) {
  const RomTable& part = table.part(index);
  const int start = table.partStart(index);
  MissGroup group;
  for (int i = 0; i < part.entryCount(); ++i) {
    if (part.haveCount(i) != 0) continue;
    if (listed[static_cast<std::size_t>(start + i)]) ++group.missing; else ++group.excluded;
  }
  char excludedText[32] = "";
  if (group.excluded != 0) formatText(excludedText, sizeof excludedText, " (%d excluded)", group.excluded);
  char count[200];
  formatText(count, sizeof count, "You are missing %d of %d known %s %s (%s)%s", group.missing,
             part.entryCount() - group.excluded, systemName, romWord, programVersion, excludedText);
  group.count = count;
  if (table.partCount() > 1) group.mark = part.listMark();
  return group;
}

}  // namespace

void writeMissList(RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut,
                   StagedFile* staged) {
  // Each entry is matched against the patterns once, for the count and the list.
  const int entries = table.entryCount();
  std::vector<bool> listed(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) listed[i] = table.haveCount(i) == 0 && !keptOut(i);
  std::vector<MissGroup> groups;
  for (int index = 0; index < table.partCount(); ++index) groups.push_back(missGroup(table, index, listed));
  // Staged like the Have list: a full disk keeps the old list, never an
  // empty one.
  bool opened = openStagedFile(run.folders, "7800Miss", "w", staged);
  for (const MissGroup& group : groups) logMessage("%s", group.logged().c_str());
  if (!opened) {
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, "7800Miss").c_str());
    run.failed = true;
    return;
  }
  FILE* file = staged->file;
  NameWriter names(file);
  for (int index = 0; index < table.partCount(); ++index) {
    const MissGroup& group = groups[static_cast<std::size_t>(index)];
    // The groups of several DATs stand apart by an empty line.
    std::string heading = (index == 0 ? "" : "\n") + group.written();
    names.text(heading.data(), heading.size());
    const int start = table.partStart(index);
    for (int i = start; i < start + table.part(index).entryCount(); ++i) {
      if (listed[static_cast<std::size_t>(i)]) names.line(table.displayName(i));
    }
  }
}
