#include "romdb/collection_database.h"

#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"
#include "romdb/known_roms.h"

namespace {

constexpr unsigned char databaseMagic[4] = {'N', 'U', 'V', 'O'};
constexpr unsigned char databaseVersion = 10;

// Records are written in table order, so each is normally found by a search
// that starts where the previous one matched; other orders take a second,
// full search.
int findRecord(std::uint32_t crc, int start) {
  for (int i = start; i < knownRomCount; ++i) {
    if (knownCrc[i] == crc) return i;
  }
  return findKnownRom(crc);
}

bool isFolder(const char* path) {
  DirEntry entry;
  return findEntry(path, &entry) && entry.isDirectory;
}

// Each folder that encloses path, from the top down; those that exist stay.
// Stops at the first that can be neither made nor found.
void makeEnclosingFolders(char* path) {
  for (char* separator = path + 1; *separator != '\0'; ++separator) {
    if (!isPathSeparator(*separator)) continue;
    char kept = *separator;
    *separator = '\0';
    bool made = createFolderAt(path) != FolderResult::Failed || isFolder(path);
    *separator = kept;
    if (!made) return;
  }
}

bool readHeader(FILE* file) {
  unsigned char header[8];
  if (std::fread(header, 1, 4, file) != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (header[i] != databaseMagic[i]) return false;
  }
  // Only the last byte of the version is checked.
  return std::fread(header + 4, 1, 4, file) == 4 && header[7] == databaseVersion;
}

void readRecords(FILE* file) {
  unsigned char record[4];
  int start = 0;
  // An incomplete last record is ignored.
  while (std::fread(record, 1, 4, file) == 4) {
    std::uint32_t crc = (std::uint32_t(record[0]) << 24) | (std::uint32_t(record[1]) << 16) |
                        (std::uint32_t(record[2]) << 8) | record[3];
    int index = findRecord(crc, start);
    if (index >= 0) haveCount[index] = 1;
    start = index >= 0 ? index : 0;
  }
}

}  // namespace

const char* databaseName() {
  static char name[32];
  formatText(name, sizeof name, "%s.db", programName);
  return name;
}

bool readDatabase() {
  if (runOptions.noDatabase) {
    logMessage("NODB specified, ignoring %s\n", databaseName());
    return false;
  }
  FILE* file = openOutputFile(databaseName(), "rb");
  if (file == nullptr) {
    // The MESS export writes its list to the console: no noise there. The
    // full path, since where the database lives depends on the system.
    if (!runOptions.messExport) logMessage("Unable to open %s\n", outputPathOf(databaseName()));
    return false;
  }
  bool loaded = readHeader(file);
  if (loaded) readRecords(file);
  std::fclose(file);
  return loaded;
}

void writeDatabaseHeader(FILE* file) {
  const unsigned char header[8] = {'N', 'U', 'V', 'O', 0, 0, 0, databaseVersion};
  std::fwrite(header, 1, sizeof header, file);
}

void writeDatabaseRecord(FILE* file, int index) {
  std::uint32_t crc = knownCrc[index];
  const unsigned char record[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                   static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  std::fwrite(record, 1, sizeof record, file);
}

bool prepareDatabaseFolder() {
  char path[programDirSize];
  copyText(path, sizeof path, databaseDir);
  std::size_t length = std::strlen(path);
  if (length == 0) return false;
  if (length > 1) path[length - 1] = '\0';  // the closing separator
  if (isFolder(path)) return true;
  makeEnclosingFolders(path);
  if (createFolderAt(path) == FolderResult::Created || isFolder(path)) return true;
  logMessage("Error creating dir: '%s'\n", path);
  return false;
}
