#include "rename/destination_folders.h"

#include <cstring>

#include "core/log.h"
#include "core/run_options.h"
#include "core/text.h"
#include "info/info_file.h"
#include "platform/platform.h"
#include "rename/rename.h"

namespace {

bool creationFailed(const char* path) { return createFolder(path) == 0; }

bool folderSeenBefore(int record) {
  for (int i = 0; i < record; ++i) {
    if (std::strcmp(infoPatterns[i].folder, infoPatterns[record].folder) == 0) return true;
  }
  return false;
}

// Creates each enclosing folder of the folder text first: one creation for
// every separator, the last one being the whole folder. A path that does
// not fit is reported and the rest of this folder text skipped; false only
// when a creation failed.
bool createNested(const char* renameFolder, const char* folder) {
  const char separator = pathSeparator[0];
  for (const char* end = std::strchr(folder, separator); end != nullptr; end = std::strchr(end + 1, separator)) {
    char path[renamePathSize];
    int length = static_cast<int>(end - folder);
    if (!formatText(path, sizeof path, "%s%s%.*s", renameFolder, pathSeparator, length, folder)) {
      logMessage("Cannot create %s%s%.*s: the folder name is too long ... skipping\n", renameFolder, pathSeparator,
                 length, folder);
      return true;
    }
    if (creationFailed(path)) return false;
  }
  return true;
}

}  // namespace

int createDestinationFolders() {
  char renameFolder[32];
  copyText(renameFolder, sizeof renameFolder, renDirName());  // the next call overwrites it
  if (creationFailed(renameFolder)) return 0;
  int toggle = 0;
  for (int i = 0; i < maxInfoPatterns; ++i) {
    const char* folder = infoPatterns[i].folder;
    if (folder[0] == '\0' || folderSeenBefore(i)) continue;
    if (!runOptions.quiet) {
      logMessage("Creating %-25s  %s", folder, toggle == 0 ? "" : "\n");
      toggle ^= 1;
    }
    if (!createNested(renameFolder, folder)) return 0;
  }
  if (toggle == 1) logMessage("\n");
  return 1;
}
