#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/platform.h"

// The standard library's threads: the Windows build uses mingw's POSIX
// thread model, linked statically, so both systems share this file.
struct WorkLoop::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  bool started = false;
  bool failed = false;  // no thread could be had: work is done at post()
  bool stopping = false;
  void (*work)(void*) = nullptr;
  void* argument = nullptr;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || work != nullptr; });
      if (work == nullptr) return;
      void (*job)(void*) = work;
      void* on = argument;
      lock.unlock();
      job(on);
      lock.lock();
      work = nullptr;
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

void WorkLoop::post(void (*work)(void*), void* argument) {
  wait();
  if (state_ == nullptr || !state_->start()) {
    work(argument);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->work = work;
    state_->argument = argument;
  }
  state_->changed.notify_all();
}

void WorkLoop::wait() {
  if (state_ == nullptr || !state_->started) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait(lock, [this] { return state_->work == nullptr; });
}
