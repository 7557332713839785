#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr std::size_t wakeBatch = 4;

}  // namespace

// The standard library's threads: the Windows build uses mingw's POSIX
// thread model, linked statically, so both systems share this file.
struct WorkLoop::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  bool started = false;
  bool failed = false;  // no thread could be had: work is done at post()
  bool stopping = false;
  std::deque<std::pair<void (*)(void*), void*>> jobs;
  std::uint64_t posted = 0;
  std::uint64_t done = 0;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (jobs.empty()) return;
      std::pair<void (*)(void*), void*> job = jobs.front();
      jobs.pop_front();
      lock.unlock();
      job.first(job.second);
      lock.lock();
      ++done;
      changed.notify_all();
    }
  }

  bool start() {
    if (started || failed) return started;
    try {
      thread = std::thread(&State::run, this);
      started = true;
    } catch (const std::system_error&) {
      failed = true;
    }
    return started;
  }
};

WorkLoop::WorkLoop() : state_(new (std::nothrow) State) {}

WorkLoop::~WorkLoop() {
  if (state_ == nullptr) return;
  if (state_->started) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->thread.join();
  }
  delete state_;
}

std::uint64_t WorkLoop::post(void (*work)(void*), void* argument) {
  if (state_ == nullptr || !state_->start()) {
    work(argument);
    if (state_ == nullptr) return 0;
    state_->done = ++state_->posted;
    return state_->posted;
  }
  std::uint64_t number;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->jobs.emplace_back(work, argument);
    number = ++state_->posted;
    // A thread that sleeps is woken for a few pieces at once: each wake-up
    // costs the caller a system call, often more than the piece itself.
    wake = state_->jobs.size() >= wakeBatch;
  }
  if (wake) state_->changed.notify_all();
  return number;
}

void WorkLoop::waitFor(std::uint64_t number) {
  if (state_ == nullptr || !state_->started) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->done >= number) return;
  state_->changed.notify_all();
  state_->changed.wait(lock, [this, number] { return state_->done >= number; });
}
