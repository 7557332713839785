// make race-trials: runs the program again and again in a fresh tree while
// another program races it (racer.h): a sub-folder swapped for a link to a
// folder outside the tree and back, names of image files exchanged in one
// step. After each run it checks that nothing outside the tree was touched
// or counted, no file carries a name its bytes do not earn, and no file was
// lost or doubled (race_checks.h).
//
//   race_trials PROGRAM [SECONDS [SEED]]   (10 1)
//
// SECONDS of runs for each of listd, rename and moveit (the collect mode,
// which moves every image into $HOME/temp/; HOME is the trial's own).
// Prints the runs, swaps, exchanges, files checked and faults per mode and
// the first faults found; exits 1 when there was any.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "race_checks.h"
#include "race_collection.h"
#include "racer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ModeTotals {
  long runs = 0, swaps = 0, exchanges = 0, filesChecked = 0, faults = 0, refused = 0;
};

long countOf(const std::string& text, const std::string& what) {
  long count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

void printFaults(const std::string& mode, long run, const std::vector<std::string>& faults) {
  const std::size_t shown = 8;
  std::printf("%s run %ld:\n", mode.c_str(), run);
  for (std::size_t i = 0; i < faults.size() && i < shown; ++i) std::printf("  %s\n", faults[i].c_str());
  if (faults.size() > shown) std::printf("  ... and %zu more\n", faults.size() - shown);
}

// One run in a fresh tree with the racer at work; its figures join the totals.
void raceOneRun(const std::string& mode, const RaceCollection& collection, unsigned seed, ModeTotals* totals) {
  TestTree tree;
  writeRaceCollection(collection, tree);
  RunSetup setup;
  setup.environment = {"NUVO7800_HOME=" + tree.bin()};
  Racer racer(tree, collection, seed);
  RunResult result = tree.run({mode}, setup);
  RaceCounts counts = racer.stop();
  RaceFindings findings = checkRaceRun(tree, collection, result);
  for (const std::string& error : counts.errors) findings.faults.push_back("the racer failed: " + error);
  ++totals->runs;
  totals->swaps += counts.swaps;
  totals->exchanges += counts.exchanges;
  totals->filesChecked += findings.filesChecked;
  totals->faults += static_cast<long>(findings.faults.size());
  totals->refused += countOf(result.out + result.err, "changed since it was read");
  if (!findings.faults.empty()) printFaults(mode, totals->runs, findings.faults);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: race_trials PROGRAM [SECONDS [SEED]]\n");
    return 2;
  }
  setenv("NUVO_EXE", argv[1], 1);  // the program each trial tree gets a copy of
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
  const RaceCollection collection = makeRaceCollection();
  std::printf("race trials: %zu files in the tree, %zu outside it, %g s per mode, seed %u\n", collection.inside.size(),
              collection.outside.size(), seconds, seed);
  long faults = 0;
  for (const char* mode : {"listd", "rename", "moveit"}) {
    ModeTotals totals;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) raceOneRun(mode, collection, seed += 2, &totals);
    std::printf("%s: %ld runs, %ld swaps, %ld exchanges, %ld files checked, %ld faults (%ld moves refused: the "
                "file changed since it was read)\n",
                mode, totals.runs, totals.swaps, totals.exchanges, totals.filesChecked, totals.faults, totals.refused);
    std::fflush(stdout);
    faults += totals.faults;
  }
  return faults == 0 ? 0 : 1;
}
