#include "app/driver.h"

#include "app/dat_loading.h"
#include "app/options.h"
#include "app/state_folders.h"
#include "core/image_buffer.h"
#include "core/log.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/audit_reports.h"
#include "info/info_file.h"
#include "info/mess_export.h"
#include "info/pattern_match.h"
#include "platform/platform.h"
#include "rename/rename.h"
#include "romdb/collection_lists.h"
#include "romdb/known_roms.h"
#include "romdb/statistics.h"
#include "scan/identify.h"
#include "scan/walk.h"

namespace {

void startInformationBox() {
  char text[200];
  formatText(text, sizeof text, "Nuvo%s (V%s)\nAudits and tidies your %s collection.\nRead the README for every option.",
             systemCode, programVersion, systemName);
  infoBoxOpen = true;
  unsigned long error = 0;
  if (!startInfoBox(text, "NuvoTools Info", &infoBoxOpen, &error)) {
    logMessage("GUI Startup Error: %u\n", static_cast<unsigned>(error));
    infoBoxOpen = false;
  }
}

void walkFolders() {
  logMessage("Scanning .%s*%s\n", pathSeparator, imageExtension);
  walkFolder(".");
  if (secondPassWanted) {
    setCurrentFolder(startDir);
    markerOnlyPass = true;
    walkFolder(".");
  }
}

// What becomes of each identified image: scan runs only log it.
ImageStep chooseImageStep() {
  if (runOptions.collectMode) return collectIdentified;
  if (runOptions.list) return listIdentified;
  if (runOptions.renameFiles) return renameIdentified;
  return nullptr;
}

void runWalkPhase() {
  bool haveBuffer = reserveImageBuffer(walkBufferSize);
  setImageStep(chooseImageStep());
  // After the run-mode count, so that list stays one mode: list runs write
  // the lists as the renaming modes do.
  if (runOptions.list) runOptions.renameFiles = true;
  if (haveBuffer) {
    walkFolders();
  } else {
    logMessage("Failed to get memory buffers\n");
    runFailed = true;
  }
  releaseImageBuffer();
  if (runOptions.renameFiles) {
    writeMissList(keptOutOfMissList);
    writeHaveAndDatabase();
  }
}

}  // namespace

void recordStartDir() {
  if (!getCurrentFolder(startDir, sizeof startDir)) startDir[0] = '\0';
}

Branch chooseBranch(bool parsed) {
  if (parsed && runOptions.helpRequested) return Branch::Usage;
  int modes = parsed ? countRunModes(runOptions) : 0;
  if (modes == 0) return Branch::Usage;
  return modes == 1 ? Branch::Run : Branch::Conflict;
}

void runUsageBranch() {
  runOptions.versionOnly = true;  // the banner goes to standard output
  showUsage();
  // Only after a help word: the screen that answers a mistyped command line
  // stays as it always was.
  if (runOptions.helpRequested) std::fputs(manualPointer, stderr);
  printStatistics();
}

void runConflictBranch() {
  showUsage();
  std::fputs("Cannot use more than one of 'scan', 'list' or 'rename'\n", stderr);
  std::fputs("and cannot mix 'sep' and 'nosep' or 'dirs' and 'inplace'\n", stderr);
}

void runModeBranch() {
  printBanner(runOptions.versionOnly ? stdout : stderr);
  if (runOptions.versionOnly) return;
  // Without it every relative path would be taken from wherever the system
  // put the process, and the text files would land in the root.
  if (startDir[0] == '\0') {
    logMessage("Cannot get the current folder (removed, or its path is too long): nothing done\n");
    runFailed = true;
    return;
  }
  // A DAT that cannot be read stops the run before anything is touched.
  if (runOptions.datPath != nullptr && !loadDatFile(runOptions.datPath)) {
    runFailed = true;
    return;
  }
  startInformationBox();
  findStateFolders();
  readInfoFile();
  loadCollection();
  printStatistics();
  if (runOptions.messExport) {
    exportMessCrcList();
  } else if (runOptions.audit) {
    runAudits();
  } else {
    runWalkPhase();
  }
  setCurrentFolder(startDir);
}

int exitStatus(Branch branch) {
  switch (branch) {
    case Branch::Usage: return runOptions.helpRequested ? exitDone : exitCommandLine;
    case Branch::Conflict: return exitCommandLine;
    case Branch::Run: break;
  }
  return runFailed ? exitFailed : exitDone;
}

void shutDown() {
  closeScanLog();
  closeMessageLog();
  std::fflush(stdout);
  // The program does not end while the information box is on screen.
  while (infoBoxOpen) sleepMilliseconds(20);
}
