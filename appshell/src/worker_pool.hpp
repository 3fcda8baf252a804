#pragma once
// Runs tasks on worker threads. A task may block for minutes (a download, a converter run), so the pool
// grows a thread whenever no worker is idle instead of queueing behind blocked ones; idle workers above
// the core count retire after a while.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace appshell {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t core_threads, std::chrono::seconds idle_retire = std::chrono::seconds(30));
  // Waits for the running tasks; queued ones still run first.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  std::size_t core_threads_;
  std::chrono::seconds idle_retire_;
  bool stopping_ = false;
};

}  // namespace appshell
