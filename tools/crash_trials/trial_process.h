// Running the program under test in a trial's tree: killed at a chosen
// moment, or left to finish.
#pragma once

#include <string>
#include <vector>

#include "support/program_runner.h"

struct KillOutcome {
  bool killed = false;   // SIGKILL ended it; false: it had ended before
  double seconds = 0.0;  // from the start to the kill, or to its own end
};

/// Starts the program with the option words in the tree's work folder
/// (HOME in the tree, console output to files beside the work folder) and
/// sends SIGKILL `delay` seconds after the start unless it has ended.
KillOutcome runAndKill(const TestTree& tree, const std::vector<std::string>& words, double delay);

/// Runs the program there to its end; the wall-clock seconds it took.
double runToEnd(const TestTree& tree, const std::vector<std::string>& words);

/// What a run to its end did with "{Nuvo}" names in the work folder.
struct Parking {
  bool watched = false;  // false: the system gave no watch, or lost events
  int parked = 0;        // files given a "{Nuvo}" name
  int heldByOthers = 0;  // ... whose known name another file held at the start
};

/// runToEnd, watching the work folder (inotify) for the files the run parks.
double runToEndWatchingParking(const TestTree& tree, const std::vector<std::string>& words, Parking* parking);

/// Every run keeps its state (the database) beside the program, so that the
/// trial's checks find it there whether or not the run starts with one.
std::string stateHomeSetting(const TestTree& tree);
