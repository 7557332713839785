// Counting the files a run parks under "{Nuvo}" names: a parked file lives
// only between the run's two walks, so the folder is watched for the names
// as they appear rather than looked at afterwards.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "trial_process.h"

namespace {

const std::string marker = "{Nuvo}";

// Reads what the watch queued; false when the queue overflowed.
bool countParkedNames(int watch, const std::set<std::string>& namesAtStart, Parking* parking) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if ((event->mask & IN_Q_OVERFLOW) != 0) return false;
      std::string name = event->len > 0 ? event->name : "";
      if (name.compare(0, marker.size(), marker) != 0) continue;
      ++parking->parked;
      parking->heldByOthers += namesAtStart.count(name.substr(marker.size())) != 0 ? 1 : 0;
    }
  }
  return true;
}

}  // namespace

double runToEndWatchingParking(const TestTree& tree, const std::vector<std::string>& words, Parking* parking) {
  *parking = Parking();
  std::set<std::string> namesAtStart;
  for (const auto& entry : std::filesystem::directory_iterator(tree.work()))
    namesAtStart.insert(entry.path().filename().string());
  // A move that falls back to a hard link creates its name instead of
  // moving it there.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  bool watching = watch >= 0 && inotify_add_watch(watch, tree.work().c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
  double seconds = runToEnd(tree, words);
  parking->watched = watching && countParkedNames(watch, namesAtStart, parking);
  if (watch >= 0) close(watch);
  return seconds;
}
