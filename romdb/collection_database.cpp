#include "romdb/collection_database.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

constexpr unsigned char databaseMagic[4] = {'N', 'U', 'V', 'O'};
constexpr std::size_t largestRecord = 16;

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

bool readHeader(FILE* file, unsigned char version) {
  unsigned char header[8];
  if (std::fread(header, 1, 4, file) != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (header[i] != databaseMagic[i]) return false;
  }
  // Only the last byte of the version is checked.
  return std::fread(header + 4, 1, 4, file) == 4 && header[7] == version;
}

void readRecords(FILE* file, RomTable& table) {
  unsigned char record[largestRecord];
  const std::size_t size = table.databaseRecordSize();
  int hint = 0;
  // An incomplete last record is ignored.
  while (std::fread(record, 1, size, file) == size) {
    int entry = table.findDatabaseRecord(record, hint);
    if (entry >= 0) table.markOwned(entry);
    if (entry < 0 && table.keepsUnknownRecords()) table.keepRecord(record, size);
    hint = entry >= 0 ? entry : 0;
  }
}

}  // namespace

bool readDatabase(const RunState& run, RomTable& table) {
  std::string name = table.databaseFileName();
  if (run.noDatabase) {
    logMessage("NODB specified, ignoring %s\n", name.c_str());
    return false;
  }
  FILE* file = openOutputFile(run.folders, name.c_str(), "rb");
  if (file == nullptr) {
    // The MESS export writes its list to the console: no noise there. The
    // full path, since where the database lives depends on the system.
    if (!run.options.messExport) logMessage("Unable to open %s\n", outputPathOf(run.folders, name.c_str()).c_str());
    return false;
  }
  std::fclose(file);
  return readOwnershipFile(run.folders, name.c_str(), table);
}

bool readOwnershipFile(const RunFolders& folders, const char* name, RomTable& table) {
  FILE* file = openOutputFile(folders, name, "rb");
  if (file == nullptr) return false;
  bool loaded = readHeader(file, table.databaseVersion());
  if (loaded) readRecords(file, table);
  std::fclose(file);
  return loaded;
}

void writeDatabaseHeader(FILE* file, const RomTable& table) {
  const unsigned char header[8] = {'N', 'U', 'V', 'O', 0, 0, 0, table.databaseVersion()};
  std::fwrite(header, 1, sizeof header, file);
}

void writeDatabaseRecord(FILE* file, const RomTable& table, int entry) {
  unsigned char record[largestRecord];
  table.putDatabaseRecord(entry, record);
  std::fwrite(record, 1, table.databaseRecordSize(), file);
}

bool prepareDatabaseFolder(const RunFolders& folders) {
  char path[programDirSize];
  copyText(path, sizeof path, folders.database);
  std::size_t length = std::strlen(path);
  if (length == 0) return false;
  if (length > 1) path[length - 1] = '\0';  // the closing separator
  if (isFolder(path)) return true;
  makeEnclosingFolders(path);
  if (createFolderAt(path) == FolderResult::Created || isFolder(path)) return true;
  logMessage("Error creating dir: '%s'\n", path);
  return false;
}
