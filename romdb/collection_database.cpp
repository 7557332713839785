#include "romdb/collection_database.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"
#include "romdb/dat_table.h"
#include "romdb/known_roms.h"

namespace {

constexpr unsigned char databaseMagic[4] = {'N', 'U', 'V', 'O'};
constexpr unsigned char databaseVersion = 10;
// A DAT run's database: records of CRC and size, since CRC-32 values alone
// collide among the hundred thousand entries a DAT may hold.
constexpr unsigned char datDatabaseVersion = 11;

unsigned char versionInUse() { return datTableActive() ? datDatabaseVersion : databaseVersion; }

std::uint32_t readBe32(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         bytes[3];
}

void putBe32(unsigned char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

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
  return std::fread(header + 4, 1, 4, file) == 4 && header[7] == versionInUse();
}

void readRecords(FILE* file) {
  unsigned char record[4];
  int start = 0;
  // An incomplete last record is ignored.
  while (std::fread(record, 1, 4, file) == 4) {
    int index = findRecord(readBe32(record), start);
    if (index >= 0) haveCount[index] = 1;
    start = index >= 0 ? index : 0;
  }
}

// Records of a DAT no longer listed (a newer DAT dropped them) are passed
// over, as the built-in database passes over unknown CRCs.
void readDatRecords(FILE* file) {
  unsigned char record[8];
  while (std::fread(record, 1, 8, file) == 8) {
    int index = findDatEntry(readBe32(record), readBe32(record + 4));
    if (index >= 0) haveCount[static_cast<std::size_t>(index)] = 1;
  }
}

}  // namespace

const char* databaseName() {
  static char name[32];
  if (datTableActive()) return datDatabaseName();
  formatText(name, sizeof name, "%s.db", programName);
  return name;
}

const char* datDatabaseName() {
  static std::string name;
  name = datTable().databaseBase + ".db";
  return name.c_str();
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
  if (loaded && datTableActive()) {
    readDatRecords(file);
  } else if (loaded) {
    readRecords(file);
  }
  std::fclose(file);
  return loaded;
}

void writeDatabaseHeader(FILE* file) {
  const unsigned char header[8] = {'N', 'U', 'V', 'O', 0, 0, 0, versionInUse()};
  std::fwrite(header, 1, sizeof header, file);
}

void writeDatabaseRecord(FILE* file, int index) {
  unsigned char record[8];
  putBe32(record, entryCrc(index));
  std::size_t length = 4;
  if (datTableActive()) {
    // Entries above 4 GiB are never matched, so the size always fits.
    putBe32(record + 4, static_cast<std::uint32_t>(datTable().roms[static_cast<std::size_t>(index)].size));
    length = 8;
  }
  std::fwrite(record, 1, length, file);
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
