#include "rename/destination_folders.h"

#include <cstring>

#include "core/log.h"
#include "core/build_constants.h"
#include "core/text.h"
#include "platform/platform.h"
#include "rename/file_moves.h"
#include "rename/target_name.h"

namespace {

bool creationFailed(const char* path) { return createFolder(path) == 0; }

bool folderSeenBefore(const InfoConfig& config, std::size_t record) {
  for (std::size_t i = 0; i < record; ++i) {
    if (std::strcmp(config.patterns[i].folder, config.patterns[record].folder) == 0) return true;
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

int createDestinationFolders(const InfoConfig& config, bool quiet) {
  const char* renameFolder = renDirName;
  if (creationFailed(renameFolder)) return 0;
  int toggle = 0;
  for (std::size_t i = 0; i < config.patterns.size(); ++i) {
    const char* folder = config.patterns[i].folder;
    if (folder[0] == '\0' || folderSeenBefore(config, i)) continue;
    if (!quiet) {
      logMessage("Creating %-25s  %s", folder, toggle == 0 ? "" : "\n");
      toggle ^= 1;
    }
    if (!createNested(renameFolder, folder)) return 0;
  }
  if (toggle == 1) logMessage("\n");
  return 1;
}
