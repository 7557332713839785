#include "app/driver.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "app/dat_loading.h"
#include "app/options.h"
#include "app/state_folders.h"
#include "core/log.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/audit_reports.h"
#include "info/info_file.h"
#include "info/mess_export.h"
#include "info/pattern_match.h"
#include "platform/platform.h"
#include "rename/placement_journal.h"
#include "rename/list_step.h"
#include "rename/placing_step.h"
#include "romdb/builtin_table.h"
#include "romdb/collection_lists.h"
#include "romdb/fix_dat.h"
#include "romdb/statistics.h"
#include "scan/header_audit.h"
#include "scan/progress_line.h"
#include "scan/report_csv.h"
#include "scan/walk.h"

namespace {

// The information box of a run: the program does not end while it is on
// screen.
class InformationBox {
 public:
  ~InformationBox() {
    while (open_) sleepMilliseconds(20);
  }

  void start() {
    char text[200];
    formatText(text, sizeof text,
               "Nuvo%s (V%s)\nAudits and tidies your %s collection.\nRead the README for every option.",
               systemCode, programVersion, systemName);
    open_ = true;
    unsigned long error = 0;
    if (!startInfoBox(text, "NuvoTools Info", &open_, &error)) {
      logMessage("GUI Startup Error: %u\n", static_cast<unsigned>(error));
      open_ = false;
    }
  }

 private:
  std::atomic<bool> open_{false};
};

Branch chooseBranch(const CommandLine& line) {
  const RunOptions& options = line.options;
  if (line.parsed && options.helpRequested) return Branch::Usage;
  int modes = line.parsed ? countRunModes(options) : 0;
  if (modes == 0) return Branch::Usage;
  return modes == 1 ? Branch::Run : Branch::Conflict;
}

// Help asked for is the answer, on standard output (so that it can be paged
// or searched), followed by the words beyond the screen and the way to the
// manual. The screen that answers a mistyped command line stays as it
// always was, on the error stream.
void runUsageBranch(const RunOptions& options) {
  FILE* stream = options.helpRequested ? stdout : stderr;
  showUsage(stream, true);  // the banner goes to standard output
  if (options.helpRequested) {
    showMoreWords(stdout);
    std::fputs(manualPointer, stdout);
  }
  printStatistics(options, BuiltInTable());
}

void runConflictBranch(const RunOptions& options) {
  showUsage(stderr, options.versionOnly);
  std::fputs("Cannot use more than one of 'scan', 'list' or 'rename'\n", stderr);
  std::fputs("and cannot mix 'sep' and 'nosep' or 'dirs' and 'inplace'\n", stderr);
}

void walkFolders(Scanner& scanner) {
  RunState& run = scanner.run;
  logScanningLine(std::string(".") + pathSeparator, scanner.config.imageExtension);
  walkFolder(scanner, ".");
  if (run.secondPassWanted) {
    setCurrentFolder(run.folders.start);
    run.markerOnlyPass = true;
    // Parked files are the first walk's: their rows are completed there.
    scanner.record.keepOnlyEarlierRows();
    walkFolder(scanner, ".");
  }
}

// What becomes of each identified image: scan runs only log it.
std::unique_ptr<ImageStep> chooseImageStep(RunState& run, RomTable& table, const InfoConfig& config,
                                           FileRecord& record) {
  const RunOptions& options = run.options;
  if (options.auditReport6) return std::make_unique<HeaderAuditStep>(table, record);
  if (options.collectMode) return std::make_unique<PlacingStep>(run, table, config, record);
  if (options.list) return std::make_unique<ListStep>(run, table, record);
  if (options.renameFiles) return std::make_unique<PlacingStep>(run, table, config, record);
  return nullptr;
}

// A collect run without its folder could only fail at every image: it stops
// before it starts, and says where the folder should be.
bool collectFolderReady(RunState& run) {
  std::string folder = collectFolder();
  while (folder.size() > 1 && isPathSeparator(folder.back())) folder.pop_back();
  if (!folder.empty() && isFolder(folder.c_str())) return true;
  logMessage("The collect folder %s does not exist: make it, then run again ... nothing done\n",
             folder.empty() ? "(none: no home folder)" : folder.c_str());
  run.failed = true;
  return false;
}

void runWalkPhase(RunState& run, RomTable& table, const InfoConfig& config) {
  const RunOptions& options = run.options;
  if (options.collectMode && !collectFolderReady(run)) return;
  // A tidy run killed between placing an archive and removing its source
  // left both: the source goes before the walk could count it again. Every
  // walk does this first, since every walk clears staged leftovers, and
  // only the journal tells which were placed.
  finishInterruptedPlacements(run);
  FileRecord record(options.report);
  std::unique_ptr<ImageStep> step = chooseImageStep(run, table, config, record);
  {
    Scanner scanner(run, table, config, step.get(), record);
    if (scanner.buffer.reserve(walkBufferSize)) {
      walkFolders(scanner);
      // A walk that stopped early leaves work in hand: done before counting.
      if (step != nullptr) step->folderDone();
    } else {
      logMessage("Failed to get memory buffers\n");
      run.failed = true;
    }
    record.finish();
  }
  if (options.auditReport6) static_cast<HeaderAuditStep*>(step.get())->writeReport(run);
  // Its journals closed before the database is written: Windows cannot
  // remove a file still open, and the ownership journal stayed for ever.
  step.reset();
  if (options.report) writeReport(run, record);
  // List runs write the lists as the renaming modes do: list stays one mode
  // in the run-mode count. A run that had to stop records nothing.
  if ((options.renameFiles || options.list) && !run.stopped) {
    auto keptOut = [&](int entry) { return keptOutOfMissList(config, table, entry); };
    StagedFile missList;
    writeMissList(run, table, keptOut, &missList);
    if (options.fixDat && options.list) writeFixDat(run, table, keptOut);
    writeHaveAndDatabase(run, table, &missList);
  }
  // Last, so that a person at a terminal finds it under everything else.
  printWalkSummary(record.counts(), !options.quiet);
}

// The built-in table, or the DATs'; null when a DAT cannot be read.
std::unique_ptr<RomTable> loadTable(const RunOptions& options) {
  if (options.datPaths.empty()) return std::make_unique<BuiltInTable>();
  return loadDatFiles(options.datPaths);
}

void runModeBranch(RunState& run, InformationBox& box) {
  const RunOptions& options = run.options;
  printBanner(options.versionOnly ? stdout : stderr);
  // A word that would do nothing in this mode is named, on the error stream
  // as the conflict lines are, and the run goes on without it.
  std::fflush(stdout);
  for (const std::string& line : idleWordLines(options)) std::fputs(line.c_str(), stderr);
  if (options.versionOnly) return;
  // Without it every relative path would be taken from wherever the system
  // put the process, and the text files would land in the root.
  if (run.folders.start[0] == '\0') {
    logMessage("Cannot get the current folder (removed, or its path is too long): nothing done\n");
    run.failed = true;
    return;
  }
  // A DAT that cannot be read stops the run before anything is touched.
  std::unique_ptr<RomTable> table = loadTable(options);
  if (table == nullptr) {
    run.failed = true;
    return;
  }
  box.start();
  findStateFolders(run);
  // Every run that walks may clear what a tidy run left or write the
  // database: it holds the state folder first.
  StateFolderLock lock;
  if (!options.messExport && !options.audit && !lock.take(run)) {
    run.failed = true;
    return;
  }
  InfoConfig config = readInfoFile(run.folders.info, options.sectionTag);
  // A DAT's own extensions are admitted unless the configuration says which.
  if (!config.extensionGiven && !table->imageExtensions().empty()) config.imageExtension = table->imageExtensions();
  loadOwnership(run, *table);
  printStatistics(options, *table);
  if (options.messExport) {
    exportMessCrcList(options, *table);
  } else if (options.audit) {
    runAudits(options, run.folders.info, config, *table);
    // The header audit is the one report that looks at the user's files.
    if (options.auditReport6) runWalkPhase(run, *table, config);
  } else {
    runWalkPhase(run, *table, config);
  }
  setCurrentFolder(run.folders.start);
}

int exitStatus(Branch branch, const RunState& run) {
  switch (branch) {
    case Branch::Usage: return run.options.helpRequested ? exitDone : exitCommandLine;
    case Branch::Conflict: return exitCommandLine;
    case Branch::Run: break;
  }
  return run.failed ? exitFailed : exitDone;
}

// The run itself: everything it makes lives here, so that memory running
// out anywhere ends it with a message, never silently.
int runBranches(const CommandLine& line) {
  RunState run(line.options);
  if (!getCurrentFolder(run.folders.start, sizeof run.folders.start)) run.folders.start[0] = '\0';
  MessageLog log(run.options.quiet, run.options.logMessages, run.folders);
  for (const std::string& message : line.messages) logMessage("%s", message.c_str());
  InformationBox box;
  Branch branch = chooseBranch(line);
  switch (branch) {
    case Branch::Usage: runUsageBranch(run.options); break;
    case Branch::Conflict: runConflictBranch(run.options); break;
    case Branch::Run: runModeBranch(run, box); break;
  }
  std::fflush(stdout);
  return exitStatus(branch, run);
}

}  // namespace

int runProgram(int argc, const char* const* argv) {
  CommandLine line = parseOptions(argc, argv);
  try {
    return runBranches(line);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("Out of memory: the run stops here\n", stderr);
    return exitFailed;
  }
}

int runProgram(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return runProgram(static_cast<int>(arguments.size()), argv.data());
}
