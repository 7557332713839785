/*
 * Decides which folders hold the info file and the collection database, says when no folder can be
 * had, and locks the database folder so only one run works there at a time. findStateFolders first
 * finds the executable's folder, then picks the state folders in a fixed order: beside the
 * executable when stateBesideExecutable asks for it, then $NUVO7800_HOME, then the executable's
 * folder if it already holds either file, then the XDG config and data folders or their defaults
 * under $HOME. A folder left empty switches the run to NODB or default settings.
 * StateFolderLock::take should run after this, since it reads the database folder chosen here.
 */
#include "app/state_folders.h"

#include <cstring>
#include <string>

#include "core/ascii.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"
#include "romdb/collection_database.h"

namespace {

// "nuvo7800" (the per-user folders) and "NUVO7800_HOME", from programName.
std::string lowerProgramName() {
  std::string name(programName);
  for (char& c : name) c = asciiLower(c);
  return name;
}

std::string homeVariableName() {
  std::string name(programName);
  for (char& c : name) c = asciiUpper(c);
  return name + "_HOME";
}

// "Nuvo7800.db", the name the collection database is opened by.
std::string databaseFileName() { return std::string(programName) + ".db"; }

std::string withoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// As the base-directory rules say: an empty or relative value counts as
// not set.
bool absoluteFolderVariable(const char* name, std::string* folder) {
  if (!environmentValue(name, folder) || folder->empty() || (*folder)[0] != '/') return false;
  *folder = withoutTrailingSlashes(*folder);
  return true;
}

// folder + "/" (+ sub + "/") into a state folder; left empty when it does
// not fit, since a cut path would name another folder.
void setStateFolder(char (&target)[programDirSize], const std::string& folder, const std::string& sub) {
  // The result always ends in "/", so file names can be appended directly, and the root is not
  // doubled: folder "/" with sub "x" gives "/x/".
  std::string path = folder == "/" ? folder : folder + "/";
  if (!sub.empty()) path += sub + "/";
  if (!copyText(target, programDirSize, path.c_str())) target[0] = '\0';
}

bool folderHolds(const char* folder, const char* name) {
  char path[programDirSize + 32];
  DirEntry entry;
  // True only for an entry that exists and is not a folder. A path too long for the buffer counts
  // as not held.
  return formatText(path, sizeof path, "%s%s", folder, name) && findEntry(path, &entry) && !entry.isDirectory;
}

// A portable copy: the executable's folder already holds the state.
bool programDirHoldsState(const char* programDir) {
  // An empty program folder, meaning the executable's path could not be had, never counts as
  // holding state.
  return programDir[0] != '\0' &&
         (folderHolds(programDir, infoFileName) || folderHolds(programDir, databaseFileName().c_str()));
}

// $XDG_..._HOME, else $HOME followed by the usual folder.
bool userFolder(const char* variable, const char* belowHome, std::string* folder) {
  if (absoluteFolderVariable(variable, folder)) return true;
  std::string home;
  if (!absoluteFolderVariable("HOME", &home)) return false;
  *folder = (home == "/" ? "" : home) + "/" + belowHome;
  return true;
}

// A relative $NUVO7800_HOME is taken from the start folder: the walk
// changes folders before the database is written.
bool stateHomeFolder(const char* startDir, std::string* folder) {
  // An empty value counts as not set, so the later choices are tried.
  if (!environmentValue(homeVariableName().c_str(), folder) || folder->empty()) return false;
  // For example, start "/w" and value "st" give "/w/st".
  if ((*folder)[0] != '/') *folder = std::string(startDir) + "/" + *folder;
  *folder = withoutTrailingSlashes(*folder);
  return true;
}

void findUserStateFolders(RunFolders& folders) {
  std::string folder;
  if (stateHomeFolder(folders.start, &folder)) {
    setStateFolder(folders.info, folder, "");
    setStateFolder(folders.database, folder, "");
  } else if (programDirHoldsState(folders.program)) {
    copyText(folders.info, sizeof folders.info, folders.program);
    copyText(folders.database, sizeof folders.database, folders.program);
  } else {
    // The config and data folders are looked up separately, so either one can stay empty when
    // neither its XDG variable nor an absolute $HOME is set.
    if (userFolder("XDG_CONFIG_HOME", ".config", &folder)) setStateFolder(folders.info, folder, lowerProgramName());
    if (userFolder("XDG_DATA_HOME", ".local/share", &folder)) {
      setStateFolder(folders.database, folder, lowerProgramName());
    }
  }
}

void findProgramDir(RunFolders& folders) {
  char path[programDirSize];
  if (getExecutablePath(path, sizeof path)) {
    setProgramDirFromPath(path, folders.program);
  } else {
    folders.program[0] = '\0';  // never the root in its place
  }
}

void reportMissingFolders(RunState& run) {
  const RunFolders& folders = run.folders;
  std::string database = databaseFileName();
  // A missing database folder is reported only when NODB was not already given; a missing info
  // folder is always reported.
  bool noDatabaseFolder = folders.database[0] == '\0' && !run.noDatabase;
  bool noInfoFolder = folders.info[0] == '\0';
  if (noDatabaseFolder && noInfoFolder) {
    logMessage("No folder can be had for %s and %s: going on as with NODB and default settings\n",
               database.c_str(), infoFileName);
  } else if (noDatabaseFolder) {
    logMessage("No folder can be had for %s: going on as with NODB\n", database.c_str());
  } else if (noInfoFolder) {
    logMessage("No folder can be had for %s: going on with default settings\n", infoFileName);
  }
  // NODB is forced whenever the database folder is empty, whether or not a message was logged.
  if (folders.database[0] == '\0') run.noDatabase = true;
}

}  // namespace

void findStateFolders(RunState& run) {
  RunFolders& folders = run.folders;
  findProgramDir(folders);
  // Both are cleared first, so a folder is set only by the branches below, and an empty one
  // reaches reportMissingFolders.
  folders.info[0] = '\0';
  folders.database[0] = '\0';
  if (stateBesideExecutable()) {
    copyText(folders.info, sizeof folders.info, folders.program);
    copyText(folders.database, sizeof folders.database, folders.program);
  } else {
    findUserStateFolders(folders);
  }
  reportMissingFolders(run);
}

namespace {

constexpr const char* lockFileName = "Nuvo7800.lock";

}  // namespace

bool StateFolderLock::take(const RunState& run) {
  const char* folder = run.folders.database;
  // With no database folder, or one that cannot be prepared, the run goes on without a lock.
  if (folder[0] == '\0' || !prepareDatabaseFolder(run.folders)) return true;
  std::string path = std::string(folder) + lockFileName;
  std::string words = "process " + std::to_string(processNumber()) + ", started in " + run.folders.start + "\n";
  std::string holder;
  switch (lockRunFile(path.c_str(), words, &lock_, &holder)) {
    case LockResult::Locked: return true;
    // Only a lock held by another run stops this one; the holder's recorded words are shown so the
    // user can tell which run it is.
    case LockResult::Held:
      logMessage("Another run holds the state folder %s (%s): one run at a time ... nothing done\n", folder,
                 holder.c_str());
      return false;
    // A failure to lock falls through to the warning below and the run goes on unlocked.
    case LockResult::Failed: break;
  }
  logMessage("Cannot lock the state folder %s: %s ... going on without the lock\n", folder, holder.c_str());
  return true;
}
