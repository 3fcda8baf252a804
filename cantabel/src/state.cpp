#include "src/state.hpp"

#include <type_traits>

#include "src/report_cache.hpp"

namespace cantabel {

static_assert(std::is_trivially_destructible_v<std::mutex>, "mutexes must not be destroyed at exit");

std::mutex g_registrationMutex;
Leaky<std::shared_ptr<MediaSource>> g_source;
bool g_threadInitialized = false;
std::atomic<bool> g_closing = false;

std::mutex g_managerMutex;
Leaky<std::shared_ptr<SessionManager>> g_manager;
Leaky<std::shared_ptr<SessionManager>> g_sessionsChangedHolder;
EventToken g_sessionsChangedToken = 0;

std::mutex g_controlMutex;
bool g_monitorRunning = false;
Leaky<std::thread> g_monitorThread;
Leaky<std::vector<std::thread>> g_setupThreads;

std::mutex g_sessionsMutex;
Leaky<std::vector<SessionState>> g_sessions;

std::mutex g_callbackMutex;
MediaCallback g_mediaCallback = nullptr;

std::mutex g_notifyMutex;
std::atomic<bool> g_notifyPending = false;
Clock::time_point g_notifyDeadline{};
Leaky<std::condition_variable> g_notifyCv;
std::mutex g_notifierThreadsMutex;
Leaky<std::list<NotifierThreadSlot>> g_notifierThreads;

std::mutex g_resultMutex;
Leaky<std::string> nowPlayingText;

std::shared_ptr<SessionManager> CurrentManager() {
  std::lock_guard lock(g_managerMutex);
  return *g_manager;
}

void InstallManager(std::shared_ptr<SessionManager> manager) {
  std::shared_ptr<SessionManager> previous;
  {
    std::lock_guard lock(g_managerMutex);
    previous = std::exchange(*g_manager, std::move(manager));
  }
  // `previous` is released here, outside the lock.
}

namespace {

// At unload with nothing registered every global is empty and destroying them only frees memory; with a
// registration in force (the process is ending) they are abandoned to the operating system.
__attribute__((destructor)) void ReleaseIdleState() {
  std::unique_lock registration(g_registrationMutex, std::try_to_lock);
  if (!registration.owns_lock() || *g_source || g_monitorRunning) return;
  g_source.Destroy();
  g_manager.Destroy();
  g_sessionsChangedHolder.Destroy();
  g_monitorThread.Destroy();
  g_setupThreads.Destroy();
  g_sessions.Destroy();
  g_notifyCv.Destroy();
  g_notifierThreads.Destroy();
  nowPlayingText.Destroy();
  DestroyReportCache();
}

}  // namespace

}  // namespace cantabel
