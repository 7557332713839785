// A fixed set of threads started once for a run's packing: one per core
// taking packing work from a bounded queue, and a few more for the syncs,
// which mostly wait on the disk and would otherwise keep a core idle (and
// whose waits overlap: the file system serves syncs issued together with
// one commit of its journal, where one after another each pays for its
// own). The
// caller puts work in and, without ever blocking, asks whether a piece is
// done; it waits only when the queue is full or it has nothing else to do.
// Where no thread can be had, work runs at once on the caller's thread,
// with the same results.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/platform.h"

/// A piece of work for the pool. What run() writes the caller reads only
/// once done() said so.
class PoolTask {
 public:
  virtual ~PoolTask() = default;
  virtual void run() = 0;

 private:
  friend class WorkerPool;
  bool done_ = false;
};

class WorkerPool {
 public:
  enum class Lane { Pack, Sync };

  /// `packers` threads for the packing lane, whose queue holds at most
  /// `queueBound` pieces not yet taken, and `syncers` for the sync lane.
  WorkerPool(std::size_t packers, std::size_t queueBound, std::size_t syncers = 1);
  /// Waits for the work in hand, then for the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Queues the task unless its lane's queue is full (false: nothing
  /// done). The task must live until done.
  bool tryPut(PoolTask* task, Lane lane);
  bool done(const PoolTask& task);
  /// A count that moves each time a piece of work ends: waitForChange(c)
  /// returns once it is no longer c.
  unsigned long changes();
  void waitForChange(unsigned long seen);
  /// How many threads were had (0: the work runs on the caller's thread).
  std::size_t threads() const { return threads_.size(); }

 private:
  struct Worker {
    WorkerPool* pool;
    Lane lane;
  };
  static void work(void* self);
  void serve(Lane lane);
  std::deque<PoolTask*>& queueOf(Lane lane) { return lane == Lane::Pack ? packQueue_ : syncQueue_; }
  bool hasThread(Lane lane) const { return lane == Lane::Pack ? packers_ > 0 : syncers_ > 0; }

  std::size_t queueBound_;
  std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable workDone_;
  std::deque<PoolTask*> packQueue_;
  std::deque<PoolTask*> syncQueue_;
  unsigned long changes_ = 0;
  bool stopping_ = false;
  std::size_t packers_ = 0;
  std::size_t syncers_ = 0;
  std::vector<Worker> workers_;
  std::vector<WorkThread> threads_;
};
