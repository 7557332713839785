#include "romdb/collection_lists.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "romdb/collection_database.h"

namespace {

constexpr const char* haveListName = "7800Have";

bool isControlOrBlank(unsigned char c) { return c == ' ' || c < 32 || c == 127; }

void stripLineEnd(char* line) {
  std::size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
}

// The Have list is searched forward only, from the entry that matched the
// previous line: it must stand in table order, as the program writes it.
void readHaveList(FILE* file, RomTable& table) {
  char line[200];
  int start = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (isControlOrBlank(static_cast<unsigned char>(line[0])) || std::strlen(line) < 3) continue;
    stripLineEnd(line);
    for (int i = start; i < table.entryCount(); ++i) {
      if (std::strcmp(table.displayName(i), line) == 0) {
        table.markOwned(i);
        start = i;
        break;
      }
    }
  }
}

}  // namespace

void loadOwnership(const RunState& run, RomTable& table) {
  if (readDatabase(run, table)) {
    if (!run.options.messExport) {
      logMessage("Found %s, Ignoring %s\n", table.databaseFileName().c_str(), haveListName);
    }
    return;
  }
  FILE* file = openOutputFile(run.folders, haveListName, "r");
  if (file == nullptr) return;
  readHaveList(file, table);
  std::fclose(file);
}

void writeMissList(const RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut) {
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
  FILE* file = openOutputFile(run.folders, "7800Miss", "w");
  logMessage("%s", heading);
  if (file == nullptr) return;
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
  std::fclose(file);
}
