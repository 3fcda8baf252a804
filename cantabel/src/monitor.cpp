/*
 * Runs the monitor thread. While g_monitorRunning stays set and a manager is installed, each tick
 * schedules a debounced report or refreshes the manager, then pauses.
 */
#include "src/library.hpp"
#include "src/seams.hpp"
#include "src/state.hpp"

namespace cantabel {
namespace {

bool MonitorRunning() {
  std::lock_guard lock(g_controlMutex);
  return g_monitorRunning;
}

void RefreshManager(MediaSource& source) {
  auto fresh = source.RequestManager();
  if (!fresh) return;  // a failed request keeps the manager we have
  InstallManager(std::move(*fresh));
  UpdateSessions(CurrentManager());
}

}  // namespace

void MonitorLoop(std::shared_ptr<MediaSource> source) noexcept {
  int ticks = 0;
  while (MonitorRunning()) {
    try {
      if (CurrentManager()) {
        ++ticks;
        // With a kRefreshTicks of 10, ticks 1 to 9 schedule a report and tick 10 refreshes and
        // restarts the count.
        if (ticks < kRefreshTicks) {
          ScheduleNotify();
        } else {
          ticks = 0;
          RefreshManager(*source);
        }
      }
    } catch (...) {
    }
    const Clock::time_point wake = Clock::now() + TickPause();
    while (Clock::now() < wake) std::this_thread::sleep_until(wake);
  }
}

}  // namespace cantabel
