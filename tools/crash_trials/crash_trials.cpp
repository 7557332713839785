// make crash-trials: kills the program with SIGKILL at random moments of
// rename and inplace runs over a generated collection, lets a second run
// finish, and checks after each step that no file was lost or doubled,
// nothing stray stayed behind, the database was never cut and no ownership
// record was lost. The modes, in turn: rename; inplace; inplace over the
// collection with scrambled known names (files parked under "{Nuvo}" names
// and a second walk); rename with a DAT of the collection (the DAT's own
// database and journal); rename and inplace with "zip", where each known
// image is packed into an archive of its own before its source goes; rename
// with "zip" over ZIPs that hold a text beside their images, some with a
// damaged directory; and two such runs started together on one state
// folder from two collections, one of them killed (trial_mixed.cpp). The
// undo modes kill rename, inplace (scrambled) and rename zip runs and then
// run "undo": the collection folder and the database must then be byte for
// byte what they were before the killed run.
//
//   crash_trials PROGRAM [TRIALS [FILES [SEED [LATE]]]]   (100 3000 1 1)
//
// LATE below 1 puts every kill in the last LATE share of the run, where the
// lists and the database are written (0.05: the last twentieth).
//
// TRIALS killed runs per mode, half of them starting with an old database
// and half without one. Prints "N passed, M failed" per mode and the
// details of each failure; exits 1 when any trial failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "trial_checks.h"
#include "trial_collection.h"
#include "trial_mixed.h"
#include "trial_process.h"
#include "trial_table.h"

namespace {

struct Settings {
  int trials = 100;
  int files = 3000;
  unsigned seed = 1;
  double late = 1.0;  // kills fall in the last `late` share of a run
};

// One kind of run the trials kill.
struct TrialMode {
  std::string label;
  std::vector<std::string> words;
  const TrialCollection* collection = nullptr;
  const TrialTable* table = nullptr;
  bool inPlace = false;
  bool mustPark = false;  // its clean run parks files whose known names others held
  const ContentIndex* images = nullptr;  // with "zip": each known copy's image
  bool undoAfterKill = false;  // "undo" takes the killed run back
};

// The old database owns one entry of the collection and two it lacks (a
// DAT's database carries those over as records it cannot judge).
std::string oldDatabase(const TrialTable& table) {
  std::vector<std::string> records;
  for (int entry : {3, 124, 127}) records.push_back(table.recordOf(TrialFile{"", "", entry, 8320}));
  return table.databaseOf(records);
}

struct Start {
  bool withDatabase = false;
  double fullRun = 0.0;  // seconds of a clean run
  Parking parking;       // of the last clean run
  TrialSetting setting;
};

struct Trial {
  bool killed = false;
  double stoppedAt = 0.0;    // seconds from the start to the kill, or to its end
  bool leftStaging = false;  // the kill left a staging file
  bool leftParked = false;   // ... or a file parked under "{Nuvo}"
  std::vector<std::string> problems;
};

// What the kill left that the second run has to clear up.
void noteTraces(const TestTree& tree, const TrialTable& table, Trial* trial) {
  trial->leftStaging = fileExists(tree.bin(table.databaseName + ".tmp"));
  for (const std::string& name : tree.listing()) {
    if (name.find("{Nuvo}") != std::string::npos) trial->leftParked = true;
    if (name.find('/') == std::string::npos && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      trial->leftStaging = true;
    if (isStagingName(name)) trial->leftStaging = true;
  }
}

void prepareTree(const TestTree& tree, const TrialMode& mode, bool withDatabase) {
  writeTrialCollection(*mode.collection, tree.work());
  if (withDatabase) writeFile(tree.bin(mode.table->databaseName), oldDatabase(*mode.table));
}

void addProblems(const std::string& when, const std::vector<std::string>& found, std::vector<std::string>* all) {
  for (const std::string& problem : found) all->push_back(when + problem);
}

// Clean full runs from this start: how long one takes (the median of
// three, as the machine may be busy), what it parks and the database it
// leaves. Their own problems, if any, are a failure too.
Start measureStart(const TrialMode& mode, const ContentIndex& originals, bool withDatabase, Trial* clean) {
  Start start;
  start.withDatabase = withDatabase;
  start.setting.table = mode.table;
  start.setting.inPlace = mode.inPlace;
  start.setting.images = mode.images;
  DatabaseStates& database = start.setting.database;
  database.existedBefore = withDatabase;
  database.before = withDatabase ? oldDatabase(*mode.table) : "";
  std::vector<double> seconds;
  for (int run = 0; run < 3; ++run) {
    TestTree tree;
    prepareTree(tree, mode, withDatabase);
    seconds.push_back(runToEndWatchingParking(tree, mode.words, &start.parking));
    database.existsAfterClean = fileExists(tree.bin(mode.table->databaseName));
    database.clean = readBytes(tree.bin(mode.table->databaseName));
    addProblems("clean run: ", checkTrialTree(tree, originals, TrialStage::Finished, start.setting),
                &clean->problems);
  }
  if (mode.mustPark && start.parking.watched && start.parking.heldByOthers == 0)
    clean->problems.push_back("clean run: parked no file whose known name another image held");
  std::sort(seconds.begin(), seconds.end());
  start.fullRun = seconds[1];
  return start;
}

using TreeBytes = std::map<std::string, std::string>;

// The collection folder (folders end in "/") and the database, byte for
// byte.
TreeBytes treeAndDatabase(const TestTree& tree, const TrialTable& table) {
  TreeBytes all;
  for (const std::string& name : tree.listing()) all[name] = name.back() == '/' ? "" : readBytes(tree.work(name));
  std::string database = tree.bin(table.databaseName);
  all["(the database)"] = fileExists(database) ? readBytes(database) : "(none)";
  return all;
}

// The names that differ between two trees, a few of them.
std::vector<std::string> differences(const TreeBytes& before, const TreeBytes& after) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : before) {
    auto now = after.find(name);
    if (now == after.end()) found.push_back(name + " is missing");
    else if (now->second != bytes) found.push_back(name + " changed");
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) found.push_back(name + " was not there before");
  }
  return found;
}

// Killed, then taken back: the tree must be what it was before.
Trial runUndoTrial(const TrialMode& mode, const Start& start, double delay) {
  TestTree tree;
  prepareTree(tree, mode, start.withDatabase);
  TreeBytes before = treeAndDatabase(tree, *mode.table);
  KillOutcome kill = runAndKill(tree, mode.words, delay);
  Trial trial;
  trial.killed = kill.killed;
  trial.stoppedAt = kill.seconds;
  noteTraces(tree, *mode.table, &trial);
  runToEnd(tree, {"undo"});
  addProblems("after the undo: ", differences(before, treeAndDatabase(tree, *mode.table)), &trial.problems);
  return trial;
}

Trial runTrial(const TrialMode& mode, const ContentIndex& originals, const Start& start, double delay) {
  if (mode.undoAfterKill) return runUndoTrial(mode, start, delay);
  TestTree tree;
  prepareTree(tree, mode, start.withDatabase);
  KillOutcome kill = runAndKill(tree, mode.words, delay);
  Trial trial;
  trial.killed = kill.killed;
  trial.stoppedAt = kill.seconds;
  noteTraces(tree, *mode.table, &trial);
  addProblems("after the kill: ", checkTrialTree(tree, originals, TrialStage::AfterKill, start.setting),
              &trial.problems);
  runToEnd(tree, mode.words);
  addProblems("after the second run: ", checkTrialTree(tree, originals, TrialStage::Finished, start.setting),
              &trial.problems);
  return trial;
}

void printFailure(const std::string& mode, int number, const Start& start, const Trial& trial) {
  std::printf("%s trial %d (%s database, %s at %.3f s, full run %.3f s):\n", mode.c_str(), number,
              start.withDatabase ? "old" : "no", trial.killed ? "killed" : "ended before its kill", trial.stoppedAt,
              start.fullRun);
  const std::size_t shown = 12;
  for (std::size_t i = 0; i < trial.problems.size() && i < shown; ++i) std::printf("  %s\n", trial.problems[i].c_str());
  if (trial.problems.size() > shown) std::printf("  ... and %zu more\n", trial.problems.size() - shown);
}

void printParking(const std::string& mode, const Parking& parking) {
  if (!parking.watched) {
    std::printf("%s: the parking of a clean run could not be watched\n", mode.c_str());
    return;
  }
  std::printf("%s: a clean run parks %d files under {Nuvo} names, %d of them while another image held the known name\n",
              mode.c_str(), parking.parked, parking.heldByOthers);
}

// Trials of one mode until `trials` runs were killed. A run that ends
// before its kill shows that the machine got faster than when the full run
// was timed: its own time becomes the full run's, and it does not count
// (its tree is checked all the same). Gives the number of failures (a
// failing clean run counts as one).
int runMode(const TrialMode& trialMode, const Settings& settings, std::mt19937* rng) {
  const std::string& mode = trialMode.label;
  const ContentIndex originals = indexByContent(*trialMode.collection);
  Trial clean;
  Start starts[2] = {measureStart(trialMode, originals, false, &clean),
                     measureStart(trialMode, originals, true, &clean)};
  std::printf("%s: a full run takes %.3f s without a database, %.3f s with one\n", mode.c_str(), starts[0].fullRun,
              starts[1].fullRun);
  if (trialMode.inPlace) printParking(mode, starts[0].parking);
  int failed = 0, killed = 0, ended = 0, staging = 0, parked = 0;
  for (int n = 1; killed < settings.trials && n <= 3 * settings.trials; ++n) {
    Start& start = starts[n % 2];
    double delay = std::uniform_real_distribution<double>(start.fullRun * (1.0 - settings.late), start.fullRun)(*rng);
    Trial trial = runTrial(trialMode, originals, start, delay);
    if (trial.killed) {
      ++killed;
    } else {
      ++ended;
      start.fullRun = trial.stoppedAt;
    }
    staging += trial.leftStaging ? 1 : 0;
    parked += trial.leftParked ? 1 : 0;
    if (trial.problems.empty()) continue;
    printFailure(mode, n, start, trial);
    ++failed;
  }
  std::printf("%s: %d passed, %d failed (%d runs killed, %d more ended before their kill; %d kills left a staging "
              "file, %d a {Nuvo} name)\n",
              mode.c_str(), killed + ended - failed, failed, killed, ended, staging, parked);
  if (!clean.problems.empty()) {
    std::printf("%s: the clean runs themselves fail the checks:\n", mode.c_str());
    for (const std::string& problem : clean.problems) std::printf("  %s\n", problem.c_str());
  }
  std::fflush(stdout);
  return failed + (clean.problems.empty() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: crash_trials PROGRAM [TRIALS [FILES [SEED [LATE [MODE]]]]]\n");
    return 2;
  }
  setenv("NUVO_EXE", argv[1], 1);  // the program each trial tree gets a copy of
  Settings settings;
  if (argc > 2) settings.trials = std::atoi(argv[2]);
  if (argc > 3) settings.files = std::atoi(argv[3]);
  if (argc > 4) settings.seed = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
  if (argc > 5) settings.late = std::atof(argv[5]);
  // One mode alone, by its label ("inplace zip"), for a long run of it.
  const std::string onlyMode = argc > 6 ? argv[6] : "";
  const TrialCollection collection = makeTrialCollection(settings.files);
  const TrialCollection scrambled = scrambleKnownNames(collection);
  const TrialTable builtIn = builtInTrialTable();
  // The DAT lies outside every trial's tree; its database beside the program.
  TempFolder datFolder("nuvo-trial-dat-");
  std::string datText;
  const TrialTable dat = datTrialTable(collection, "7800 Trial Set", &datText);
  writeFile(datFolder / "trial set.dat", datText);
  const std::string datWord = "dat=" + (datFolder / "trial set.dat");
  const ContentIndex images = indexByImage(collection);
  const TrialMode modes[] = {{"rename", {"rename"}, &collection, &builtIn, false, false},
                             {"inplace", {"inplace"}, &collection, &builtIn, true, false},
                             {"inplace scrambled", {"inplace"}, &scrambled, &builtIn, true, true},
                             {"rename dat", {"rename", datWord}, &collection, &dat, false, false},
                             {"rename zip", {"rename", "zip"}, &collection, &builtIn, false, false, &images},
                             {"inplace zip", {"inplace", "zip"}, &collection, &builtIn, true, false, &images},
                             {"rename undo", {"rename"}, &collection, &builtIn, false, false, nullptr, true},
                             {"inplace scrambled undo", {"inplace"}, &scrambled, &builtIn, true, true, nullptr, true},
                             {"rename zip undo", {"rename", "zip"}, &collection, &builtIn, false, false, &images, true}};
  std::printf("crash trials: %zu files (%d copies of %d known images, %d unknown images, %d others), "
              "%d trials per mode, seed %u, kills in the last %g%% of a run\n",
              collection.files.size(), collection.knownCopies, collection.knownEntries, collection.unknownImages,
              collection.otherFiles, settings.trials, settings.seed, settings.late * 100);
  std::mt19937 rng(settings.seed);
  int failed = 0;
  for (const TrialMode& mode : modes) {
    if (onlyMode.empty() || mode.label == onlyMode) failed += runMode(mode, settings, &rng);
  }
  // Archives a tidy run must keep, and two runs on one state folder: a
  // smaller collection, since each file is an archive to read.
  failed += runMixedTrials(settings.trials, std::max(8, settings.files / 10), &rng, onlyMode);
  return failed == 0 ? 0 : 1;
}
