#include "src/library.hpp"
#include "src/seams.hpp"
#include "src/state.hpp"

namespace cantabel {
namespace {

bool monitor_running() {
  std::lock_guard lock(g_controlMutex);
  return g_monitorRunning;
}

void refresh_manager(MediaSource& source) {
  auto fresh = source.request_manager();
  if (!fresh) return;  // a failed request keeps the manager we have
  InstallManager(std::move(*fresh));
  UpdateSessions(CurrentManager());
}

}  // namespace

void MonitorLoop(std::shared_ptr<MediaSource> source) noexcept {
  int ticks = 0;
  while (monitor_running()) {
    try {
      if (CurrentManager()) {
        ++ticks;
        if (ticks < kRefreshTicks) {
          ScheduleNotify();
        } else {
          ticks = 0;
          refresh_manager(*source);
        }
      }
    } catch (...) {
    }
    const Clock::time_point wake = Clock::now() + TickPause();
    while (Clock::now() < wake) std::this_thread::sleep_until(wake);
  }
}

}  // namespace cantabel
