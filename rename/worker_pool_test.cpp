// The packing queue's bound holds while its threads are busy, and every
// piece of work put in ends, on either lane.
#include "rename/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Work that, once started, waits until the test lets it go.
class Gate : public PoolTask {
 public:
  explicit Gate(std::atomic<bool>* open) : open_(open) {}
  void run() override {
    started = true;
    while (!open_->load()) std::this_thread::yield();
  }
  std::atomic<bool> started{false};

 private:
  std::atomic<bool>* open_;
};

void waitUntilDone(WorkerPool& pool, const std::vector<std::unique_ptr<Gate>>& tasks) {
  for (;;) {
    unsigned long seen = pool.changes();
    bool all = true;
    for (const auto& task : tasks) all = all && pool.done(*task);
    if (all) return;
    pool.waitForChange(seen);
  }
}

TEST(WorkerPool, TheQueueHoldsNoMoreThanItsBoundWhileThePackerIsBusy) {
  std::atomic<bool> open(false);
  WorkerPool pool(1, 2);
  if (pool.threads() == 0) GTEST_SKIP() << "no thread could be started here";
  std::vector<std::unique_ptr<Gate>> tasks;
  for (int i = 0; i < 4; ++i) tasks.push_back(std::make_unique<Gate>(&open));
  ASSERT_TRUE(pool.tryPut(tasks[0].get(), WorkerPool::Lane::Pack));
  while (!tasks[0]->started) std::this_thread::yield();
  // The packer is held by the first: two wait, the third finds no room.
  EXPECT_TRUE(pool.tryPut(tasks[1].get(), WorkerPool::Lane::Pack));
  EXPECT_TRUE(pool.tryPut(tasks[2].get(), WorkerPool::Lane::Pack));
  EXPECT_FALSE(pool.tryPut(tasks[3].get(), WorkerPool::Lane::Pack));
  EXPECT_FALSE(pool.done(*tasks[1]));
  // The sync lane has a thread of its own and no bound: it is not held up
  // by the packing lane's queue.
  std::atomic<bool> syncOpen(true);
  tasks.push_back(std::make_unique<Gate>(&syncOpen));
  ASSERT_TRUE(pool.tryPut(tasks.back().get(), WorkerPool::Lane::Sync));
  std::vector<std::unique_ptr<Gate>> syncOnly;
  syncOnly.push_back(std::move(tasks.back()));
  tasks.pop_back();
  waitUntilDone(pool, syncOnly);
  open = true;
  tasks.pop_back();  // never queued
  waitUntilDone(pool, tasks);
}

}  // namespace
