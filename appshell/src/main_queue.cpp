/*
 * Runs posted tasks on the given GLib main context. post appends under the mutex and attaches one
 * idle source only when none is pending. drain swaps out the whole batch and clears the flag, then
 * runs the tasks outside the lock; a task that posts again lands in a later batch.
 */
#include "main_queue.hpp"

#include "base/handles.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace appshell {

MainQueue::MainQueue(GMainContext* context) : context_(context) {}

// Removes a pending idle source, so drain is never called on a destroyed queue.
MainQueue::~MainQueue() {
  std::lock_guard lock(mutex_);
  if (scheduled_) {
    if (GSource* source = g_main_context_find_source_by_id(context_, source_)) g_source_destroy(source);
  }
}

void MainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (scheduled_) return;
  scheduled_ = true;
  base::GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), &MainQueue::drain, this, nullptr);
  source_ = g_source_attach(source.get(), context_);
}

int MainQueue::drain(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->tasks_);
    queue->scheduled_ = false;
  }
  for (auto& task : batch) {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "main-loop task failed: %s\n", e.what());
    }
  }
  // The source runs once; the next post attaches a fresh one.
  return G_SOURCE_REMOVE;
}

}  // namespace appshell
