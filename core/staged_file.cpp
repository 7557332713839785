#include "core/staged_file.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

bool composeTempPath(const RunFolders& folders, const char* baseName, bool fallback, StagedFile* staged) {
  if (!composeOutputPath(folders, baseName, fallback, staged->finalPath, sizeof staged->finalPath)) return false;
  return formatText(staged->tempPath, sizeof staged->tempPath, "%s.tmp", staged->finalPath);
}

// A folder in the real file's place could never be replaced: the place is
// taken as one that cannot be written, as opening the file there would be.
bool openAt(const RunFolders& folders, const char* baseName, bool fallback, const char* mode, StagedFile* staged) {
  if (!composeTempPath(folders, baseName, fallback, staged) || isFolder(staged->finalPath)) return false;
  staged->file = openFile(staged->tempPath, mode);
  return staged->file != nullptr;
}

// A list that replaces none needs no sync: a power cut can take no old
// list with it, only the new one, which the next run writes again. What a
// later run reads back as its state (the database) is synced always. Most
// runs in a new folder write lists only, and a sync is most of their cost.
bool needsSync(const StagedFile& staged) {
  std::size_t length = std::strlen(staged.finalPath);
  bool state = length >= 3 && std::strcmp(staged.finalPath + length - 3, ".db") == 0;
  FileFacts facts;
  std::string reason;
  return state || fileFacts(staged.finalPath, &facts, &reason);
}

}  // namespace

bool openStagedFile(const RunFolders& folders, const char* baseName, const char* mode, StagedFile* staged) {
  if (openAt(folders, baseName, false, mode, staged)) return true;
  if (containsText(baseName, ".db")) return false;
  if (!openAt(folders, baseName, true, mode, staged)) return false;
  logMessage("Using default log: %s\n", staged->finalPath);
  return true;
}

bool openStagedAppend(const RunFolders& folders, const char* baseName, StagedFile* staged) {
  if (!openStagedFile(folders, baseName, "w", staged)) return false;
  FILE* old = openFile(staged->finalPath, "r");
  if (old == nullptr) return true;  // nothing to keep yet
  char piece[4096];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, old)) > 0) std::fwrite(piece, 1, got, staged->file);
  bool copied = !std::ferror(old) && !std::ferror(staged->file);
  std::fclose(old);
  if (copied) return true;
  std::fclose(staged->file);
  staged->file = nullptr;
  removeFile(staged->tempPath);
  return false;
}

void discardStagedFiles(const RunFolders& folders, const char* baseName) {
  StagedFile staged;
  if (composeTempPath(folders, baseName, false, &staged)) removeFile(staged.tempPath);
  if (!containsText(baseName, ".db") && composeTempPath(folders, baseName, true, &staged)) removeFile(staged.tempPath);
}

bool commitStagedFile(StagedFile* staged) { return commitStagedFiles({staged})[0]; }

std::vector<bool> commitStagedFiles(const std::vector<StagedFile*>& files) {
  std::vector<bool> committed(files.size());
  std::vector<bool> open(files.size());
  std::vector<bool> synced(files.size());
  std::vector<std::string> written;
  for (std::size_t i = 0; i < files.size(); ++i) {
    StagedFile* staged = files[i];
    open[i] = staged != nullptr && staged->file != nullptr;
    if (!open[i]) continue;
    bool whole = !std::ferror(staged->file) && std::fflush(staged->file) == 0;
    committed[i] = std::fclose(staged->file) == 0 && whole;
    staged->file = nullptr;
    synced[i] = committed[i] && needsSync(*staged);
    if (synced[i]) written.push_back(staged->tempPath);
  }
  std::vector<std::string> reasons = makeFilesDurable(written);
  std::size_t next = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!open[i]) continue;
    StagedFile* staged = files[i];
    if (synced[i]) committed[i] = reasons[next++].empty();
    if (committed[i]) committed[i] = replaceFile(staged->tempPath, staged->finalPath);
    if (committed[i]) continue;
    removeFile(staged->tempPath);
    logMessage("Cannot write %s, keeping the old file\n", staged->finalPath);
  }
  return committed;
}
