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

// What a Have list says: the names it lists, and whose list it is (its
// mark line, and the count of its heading).
struct HaveList {
  std::vector<std::string> names;
  std::string mark;
  long entries = -1;  // the heading's "of N", when there is one
};

// Lines of fewer than 3 characters, their line end counted, and lines that
// begin with a blank or a control character (the heading, the blank line)
// name no entry.
HaveList readHaveList(FILE* file) {
  HaveList list;
  std::string line;
  while (readLine(file, &line)) {
    bool tooShort = line.size() < 3;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind(haveListMarkPrefix, 0) == 0) {
      list.mark = line.substr(1);
    } else if (line.rfind(" You have ", 0) == 0) {
      const char* of = std::strstr(line.c_str(), " of ");
      if (of != nullptr) list.entries = std::strtol(of + 4, nullptr, 10);
    } else if (!tooShort && !isControlOrBlank(static_cast<unsigned char>(line[0]))) {
      list.names.push_back(line);
    }
  }
  return list;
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
  bool fromDatabase = readDatabase(run, table);
  if (fromDatabase && !run.options.messExport) {
    logMessage("Found %s, Ignoring %s\n", table.databaseFileName().c_str(), haveListName);
  }
  if (!fromDatabase) loadHaveList(run, table);
  mergeJournal(run, table);
}

void loadHaveList(const RunState& run, RomTable& table) {
  FILE* file = openOutputFile(run.folders, haveListName, "r");
  if (file == nullptr) return;
  HaveList list = readHaveList(file);
  std::fclose(file);
  if (writtenFor(list, table)) {
    markListed(list, table);
  } else {
    logMessage("%s.txt lists another table's images: not read\n", haveListName);
  }
}

void writeMissList(RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut,
                   StagedFile* staged) {
  // Each entry is matched against the patterns once, for the count and the list.
  const int entries = table.entryCount();
  std::vector<bool> listed(static_cast<std::size_t>(entries));
  int missing = 0, excluded = 0;
  for (int i = 0; i < entries; ++i) {
    listed[i] = table.haveCount(i) == 0 && !keptOut(i);
    if (table.haveCount(i) != 0) continue;
    if (listed[i]) ++missing; else ++excluded;
  }
  char excludedText[32] = "";
  if (excluded != 0) formatText(excludedText, sizeof excludedText, " (%d excluded)", excluded);
  char heading[200];
  formatText(heading, sizeof heading, "You are missing %d of %d known %s %s (%s)%s\n\n", missing,
             entries - excluded, systemName, romWord, programVersion, excludedText);
  // Staged like the Have list: a full disk keeps the old list, never an
  // empty one.
  bool opened = openStagedFile(run.folders, "7800Miss", "w", staged);
  logMessage("%s", heading);
  if (!opened) {
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, "7800Miss").c_str());
    run.failed = true;
    return;
  }
  FILE* file = staged->file;
  std::fprintf(file, " %s", heading);
  // A DAT's Miss list can run to megabytes: its lines are gathered and
  // written in large pieces, not with a library call each.
  std::vector<char> piece(std::size_t(1) << 16);
  std::size_t used = 0;
  for (int i = 0; i < entries; ++i) {
    if (!listed[i]) continue;
    const char* name = table.displayName(i);
    std::size_t length = std::strlen(name);
    if (used + length + 1 > piece.size()) {
      std::fwrite(piece.data(), 1, used, file);
      used = 0;
      if (length + 1 > piece.size()) piece.resize(length + 1);
    }
    std::memcpy(piece.data() + used, name, length);
    piece[used + length] = '\n';
    used += length + 1;
  }
  std::fwrite(piece.data(), 1, used, file);
}
