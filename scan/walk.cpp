#include "scan/walk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/log.h"
#include "app/options.h"
#include "app/run_state.h"
#include "app/text.h"
#include "info/info_file.h"
#include "platform/platform.h"
#include "scan/archive_sources.h"
#include "scan/file_names.h"
#include "scan/file_sources.h"
#include "scan/identify.h"

namespace {

constexpr std::size_t folderPathSize = 4096;

bool canOpen(const char* name) {
  FILE* file = openFile(name, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

void enterSubFolder(const char* folder, const char* name) {
  char remembered[folderPathSize];
  // A folder we could not come back from is not entered at all.
  if (!getCurrentFolder(remembered, sizeof remembered)) return;
  char path[folderPathSize];
  if (!formatText(path, sizeof path, "%s\\%s", folder, name)) return;
  char text[folderPathSize + 300];
  formatText(text, sizeof text, "Scanning %s\\*%s", path, imageExtension);
  logMessage("%s", text);
  logMessage("\n");
  if (setCurrentFolder(path)) {
    if (noScanMarkerFound()) {
      logMessage("Skipping %s (noscan file found)\n", path);
    } else {
      walkFolder(".");
    }
  }
  setCurrentFolder(remembered);
}

bool walksSubFolders() {
  return runOptions.listSubdirs || runOptions.scanSubdirs || runOptions.collectMode;
}

}  // namespace

void walkFolder(const char* folder) {
  std::vector<DirEntry> entries;
  if (!listFolder(folder, &entries)) return;
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : entries) {
    if (entry.isDirectory) {
      if (entry.isHidden || entry.isLink || !walksSubFolders()) continue;
      enterSubFolder(folder, entry.name.c_str());
    } else {
      if (markerOnlyPass && !containsText(entry.name.c_str(), "{Nuvo}")) continue;
      dispatchFile(entry.name.c_str(), entry.size);
    }
  }
}

bool noScanMarkerFound() {
  char marker[64];
  formatText(marker, sizeof marker, "_noscan.%s", programName);
  return canOpen("_noscan.Nuvo") || canOpen(marker);
}

void dispatchFile(const char* name, std::uint32_t size) {
  imageFromArchive = false;
  if (hasExtension(".zip", name)) {
    loadZipArchive(name);
  } else if (hasExtension(".rar", name)) {
    loadRarArchive(name);
  } else if (hasExtension(".gz", name)) {
    loadGzipFile(name);
  } else {
    loadPlainFile(name, size);
  }
}
