#include "rename/worker_pool.h"

WorkerPool::WorkerPool(std::size_t packers, std::size_t queueBound, std::size_t syncers)
    : queueBound_(queueBound < 1 ? 1 : queueBound) {
  // Reserved first: the threads hold pointers into workers_.
  workers_.reserve(packers + syncers);
  threads_.reserve(packers + syncers);
  for (std::size_t i = 0; i < packers + syncers; ++i) workers_.push_back(Worker{this, i < packers ? Lane::Pack : Lane::Sync});
  for (Worker& worker : workers_) {
    WorkThread thread;
    if (!startWorkThread(&thread, work, &worker)) continue;
    threads_.push_back(thread);
    ++(worker.lane == Lane::Pack ? packers_ : syncers_);
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workToDo_.notify_all();
  for (WorkThread& thread : threads_) joinWorkThread(&thread);
}

void WorkerPool::work(void* self) {
  auto* worker = static_cast<Worker*>(self);
  worker->pool->serve(worker->lane);
}

// A thread takes the oldest piece of its lane; a queue left with work at
// the stop is emptied first, so that no caller waits for ever.
void WorkerPool::serve(Lane lane) {
  std::deque<PoolTask*>& queue = queueOf(lane);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workToDo_.wait(lock, [&] { return stopping_ || !queue.empty(); });
    if (queue.empty()) return;
    PoolTask* task = queue.front();
    queue.pop_front();
    // A place in the queue came free: a caller may be waiting for one.
    ++changes_;
    workDone_.notify_all();
    lock.unlock();
    task->run();
    lock.lock();
    task->done_ = true;
    ++changes_;
    workDone_.notify_all();
  }
}

bool WorkerPool::tryPut(PoolTask* task, Lane lane) {
  if (!hasThread(lane)) {
    task->run();
    std::lock_guard<std::mutex> lock(mutex_);
    task->done_ = true;
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<PoolTask*>& queue = queueOf(lane);
    if (lane == Lane::Pack && queue.size() >= queueBound_) return false;
    queue.push_back(task);
  }
  workToDo_.notify_all();
  return true;
}

bool WorkerPool::done(const PoolTask& task) {
  std::lock_guard<std::mutex> lock(mutex_);
  return task.done_;
}

unsigned long WorkerPool::changes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

void WorkerPool::waitForChange(unsigned long seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  workDone_.wait(lock, [&] { return changes_ != seen; });
}
