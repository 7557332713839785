// Another program racing the one under test: while a run goes on, one
// thread keeps swapping the work folder's sub-folder for a symbolic link to
// the folder outside the tree and back, another keeps exchanging the names
// of pairs of image files in one step (renameat2 RENAME_EXCHANGE).
#pragma once

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "race_collection.h"

struct RaceCounts {
  long swaps = 0;      // times the sub-folder was a link
  long exchanges = 0;  // pairs of names exchanged
  std::vector<std::string> errors;  // the racer's own failures (its tree is not what it thinks)
};

class Racer {
 public:
  /// Starts both threads on the tree.
  Racer(const TestTree& tree, const RaceCollection& collection, unsigned seed);
  ~Racer();
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

  /// Stops both threads and leaves the sub-folder in its place: the counts.
  RaceCounts stop();

 private:
  void swapFolder(unsigned seed);
  void exchangeNames(unsigned seed);
  void fail(const std::string& what, int error);

  std::string sub_, away_, outside_;
  // The folders whose files are exchanged, opened before any swap, so that
  // an exchange in "sub" never reaches through the link.
  int workFolder_ = -1, subFolder_ = -1;
  std::vector<std::string> workNames_, subNames_;
  std::atomic<bool> stopping_{false};
  std::atomic<long> swaps_{0}, exchanges_{0};
  std::vector<std::string> errors_;
  std::atomic<bool> failed_{false};
  std::thread swapper_, exchanger_;
};
