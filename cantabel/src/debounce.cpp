#include <algorithm>

#include "src/library.hpp"
#include "src/seams.hpp"
#include "src/state.hpp"

namespace cantabel {
namespace {

// Joins the notifiers whose body has ended; called with g_notifierThreadsMutex held (their bodies never
// take it, so the joins return at once).
void ReapFinishedNotifiers() {
  auto& threads = *g_notifierThreads;
  for (auto it = threads.begin(); it != threads.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = threads.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void ScheduleNotify() {
  {
    std::lock_guard lock(g_notifyMutex);
    g_notifyDeadline = Clock::now() + DebounceDelay();
  }
  {
    std::lock_guard threads(g_notifierThreadsMutex);
    if (g_closing) return;  // no notifier may outlive a teardown
    if (!g_notifyPending.exchange(true)) {
      ReapFinishedNotifiers();
      try {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread = StartThread([finished] {
          NotifierThread();
          finished->store(true);
        });
        g_notifierThreads->push_back({std::move(thread), std::move(finished)});
      } catch (...) {
        // Without this the flag would stay set with no notifier behind it, and no report would ever come.
        g_notifyPending = false;
        throw;
      }
      return;
    }
  }
  g_notifyCv->notify_all();
}

void NotifierThread() noexcept {
  std::unique_lock lock(g_notifyMutex);
  while (Clock::now() < g_notifyDeadline) {
    g_notifyCv->wait_until(lock, g_notifyDeadline);
    if (!g_notifyPending) return;
  }
  if (!g_notifyPending.exchange(false)) return;  // told to stop before it could claim its report
  lock.unlock();
  NotifyCallback();
}

void JoinNotifiers() noexcept {
  {
    std::lock_guard lock(g_notifyMutex);
    g_notifyPending = false;
  }
  g_notifyCv->notify_all();
  std::list<NotifierThreadSlot> threads;
  {
    std::lock_guard lock(g_notifierThreadsMutex);
    threads.swap(*g_notifierThreads);
  }
  for (auto& slot : threads) slot.thread.join();
}

}  // namespace cantabel
