#include "romdb/collection_lists.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/run_options.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "romdb/collection_database.h"
#include "romdb/known_roms.h"

namespace {

constexpr const char* haveListName = "7800Have";

bool isControlOrBlank(unsigned char c) { return c == ' ' || c < 32 || c == 127; }

void stripLineEnd(char* line) {
  std::size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
}

// The Have list is searched forward only, from the entry that matched the
// previous line: it must stand in table order, as the program writes it.
void readHaveList(FILE* file) {
  char line[200];
  int start = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (isControlOrBlank(static_cast<unsigned char>(line[0])) || std::strlen(line) < 3) continue;
    stripLineEnd(line);
    for (int i = start; i < tableEntryCount(); ++i) {
      if (std::strcmp(displayName(i), line) == 0) {
        haveCount[i] = 1;
        start = i;
        break;
      }
    }
  }
}

}  // namespace

void loadOwnership() {
  if (readDatabase()) {
    if (!runOptions.messExport) logMessage("Found %s, Ignoring %s\n", databaseName(), haveListName);
    return;
  }
  FILE* file = openOutputFile(haveListName, "r");
  if (file == nullptr) return;
  readHaveList(file);
  std::fclose(file);
}

void loadCollection() {
  initKnownRomArrays();
  loadOwnership();
}

void writeMissList(bool (*keptOut)(int entry)) {
  // Each entry is matched against the patterns once, for the count and the list.
  const int entries = tableEntryCount();
  std::vector<bool> listed(static_cast<std::size_t>(entries));
  int missing = 0, excluded = 0;
  for (int i = 0; i < entries; ++i) {
    listed[i] = haveCount[i] == 0 && !keptOut(i);
    if (haveCount[i] != 0) continue;
    if (listed[i]) ++missing; else ++excluded;
  }
  char excludedText[32] = "";
  if (excluded != 0) formatText(excludedText, sizeof excludedText, " (%d excluded)", excluded);
  char heading[200];
  formatText(heading, sizeof heading, "You are missing %d of %d known %s %s (%s)%s\n\n", missing,
             entries - excluded, systemName, romWord, programVersion, excludedText);
  FILE* file = openOutputFile("7800Miss", "w");
  logMessage("%s", heading);
  if (file == nullptr) return;
  std::fprintf(file, " %s", heading);
  // A DAT's Miss list can run to megabytes: its lines are gathered and
  // written in large pieces, not with a library call each.
  std::vector<char> piece(std::size_t(1) << 16);
  std::size_t used = 0;
  for (int i = 0; i < entries; ++i) {
    if (!listed[i]) continue;
    const char* name = displayName(i);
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
