/*
 * Runs queued tasks on detached threads, starting a new thread whenever idle threads cannot cover
 * the queue and retiring threads above core_threads_ after idle_retire_ without work. One mutex
 * guards the queue and all counters.
 */
#include "worker_pool.hpp"

#include <cstdio>
#include <exception>
#include <thread>

namespace appshell {

WorkerPool::WorkerPool(std::size_t core_threads, std::chrono::seconds idle_retire)
    : core_threads_(core_threads), idle_retire_(idle_retire) {}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Queued tasks still run: a worker stops only once the queue is empty.
  all_done_.wait(lock, [&] { return threads_ == 0; });
}

void WorkerPool::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // Example: one idle thread and two queued tasks start a second thread.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return;
  }
  ++threads_;
  std::thread([this] { work(); }).detach();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woke = wake_.wait_for(lock, idle_retire_, [&] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woke && threads_ > core_threads_) break;
      continue;
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "task failed\n");
    }
    lock.lock();
  }
  --threads_;
  all_done_.notify_all();
}

}  // namespace appshell
