#include "racer.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace fs = std::filesystem;

namespace {

// A pause of a few microseconds at most, varied so that the states the
// racer makes meet the program at every moment.
void pauseBriefly(std::mt19937& rng) {
  int spins = std::uniform_int_distribution<int>(0, 2000)(rng);
  for (volatile int i = 0; i < spins; ++i) {
  }
  if (spins % 4 == 0) std::this_thread::yield();
}

}  // namespace

Racer::Racer(const TestTree& tree, const RaceCollection& collection, unsigned seed)
    : sub_(tree.work("sub")),
      away_(tree.root() + "/sub-away"),
      outside_(tree.root() + "/outside"),
      workNames_(namesIn(collection.inside, "work")),
      subNames_(namesIn(collection.inside, "work/sub")) {
  workFolder_ = open(tree.work().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  subFolder_ = open(sub_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (workFolder_ < 0 || subFolder_ < 0) fail("cannot open the folders", errno);
  swapper_ = std::thread(&Racer::swapFolder, this, seed);
  exchanger_ = std::thread(&Racer::exchangeNames, this, seed + 1);
}

Racer::~Racer() { stop(); }

RaceCounts Racer::stop() {
  stopping_ = true;
  if (swapper_.joinable()) swapper_.join();
  if (exchanger_.joinable()) exchanger_.join();
  for (int* fd : {&workFolder_, &subFolder_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  return RaceCounts{swaps_, exchanges_, errors_};
}

// The first failure of either thread is kept (the flag lets only one write
// it), and both stop.
void Racer::fail(const std::string& what, int error) {
  if (!failed_.exchange(true)) errors_.push_back(what + ": " + std::strerror(error));
  stopping_ = true;
}

// Each round ends with the folder back in its place.
void Racer::swapFolder(unsigned seed) {
  std::mt19937 rng(seed);
  while (!stopping_) {
    if (std::rename(sub_.c_str(), away_.c_str()) != 0) return fail("cannot move the sub-folder away", errno);
    std::error_code error;
    fs::create_directory_symlink(outside_, sub_, error);
    if (error) return fail("cannot put the link in its place", error.value());
    ++swaps_;
    pauseBriefly(rng);
    if (unlink(sub_.c_str()) != 0) return fail("cannot remove the link", errno);
    if (std::rename(away_.c_str(), sub_.c_str()) != 0) return fail("cannot put the sub-folder back", errno);
    pauseBriefly(rng);
  }
}

// A pair whose names are no longer both there (the program moved one away)
// is passed over.
void Racer::exchangeNames(unsigned seed) {
  std::mt19937 rng(seed);
  while (!stopping_) {
    bool inSub = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    const std::vector<std::string>& names = inSub ? subNames_ : workNames_;
    int folder = inSub ? subFolder_ : workFolder_;
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    const std::string &a = names[pick(rng)], &b = names[pick(rng)];
    if (a == b) continue;
    if (syscall(SYS_renameat2, folder, a.c_str(), folder, b.c_str(), RENAME_EXCHANGE) == 0) {
      ++exchanges_;
    } else if (int error = errno; error != ENOENT) {
      return fail("cannot exchange " + a + " and " + b, error);
    }
    pauseBriefly(rng);
  }
}
