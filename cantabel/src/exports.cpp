/*
 * Implements the exported C entry points. RegisterCallback stores the host callback and starts a
 * setup thread that requests a manager, installs it, starts the monitor and subscribes to
 * session-list changes. UnregisterCallback sets g_closing and joins the setup, monitor and
 * notifier threads while holding no lock. Under g_callbackMutex it then drops the sessions, the
 * subscription, the manager and the callback before shutting the source down. GetNowPlaying does
 * not depend on registration: it builds a throwaway source and returns one JSON array of session
 * records. g_registrationMutex serializes register and unregister.
 */
#include <exception>

#include <nlohmann/json.hpp>

#include "cantabel/cantabel.h"
#include "src/library.hpp"
#include "src/log.hpp"
#include "src/report_cache.hpp"
#include "src/seams.hpp"
#include "src/state.hpp"
#include "src/text.hpp"

// C linkage and default visibility let the host find the symbols by their plain names.
#define CANTABEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace cantabel {
namespace {

constexpr std::string_view kRegisterCallback = "RegisterCallback";
// Used as the function label in log lines written by the setup thread.
constexpr std::string_view kSetup = "RegisterCallback::<lambda_1>::operator ()";

// The fixed answers of GetNowPlaying are string literals, so the pointers returned for them stay
// valid.
constexpr const char* kComFailed = "COM initialization failed.";
constexpr const char* kNoSession = "No media session found.";
constexpr const char* kNoInfo = "Error getting media info";

void StartMonitor(const std::shared_ptr<MediaSource>& source) {
  std::lock_guard lock(g_controlMutex);
  // At most one monitor runs, and none is started once closing has begun.
  if (g_monitorRunning || g_closing) return;
  g_monitorRunning = true;
  try {
    *g_monitorThread = StartThread([source] { MonitorLoop(source); });
  } catch (...) {
    g_monitorRunning = false;  // a later setup may start one
    throw;
  }
}

// Puts the new registration in place and removes the one it replaces through the manager that holds it.
void ReplaceSessionsChanged(std::shared_ptr<SessionManager> holder, EventToken token) noexcept {
  // The old registration is removed outside g_managerMutex, through the manager that made it,
  // since its token means something only to that manager.
  std::shared_ptr<SessionManager> previous_holder;
  EventToken previous_token = 0;
  {
    std::lock_guard lock(g_managerMutex);
    previous_holder = std::exchange(*g_sessionsChangedHolder, std::move(holder));
    previous_token = std::exchange(g_sessionsChangedToken, token);
  }
  // A null previous holder means nothing was registered, so token 0 is never passed on.
  if (previous_holder) previous_holder->RemoveSessionsChanged(previous_token);
}

void RemoveSessionsChanged() noexcept { ReplaceSessionsChanged(nullptr, 0); }

void SetupTracking(const std::shared_ptr<MediaSource>& source) noexcept {
  try {
    auto requested = source->RequestManager();
    if (!requested) {
      LogError("Failed to initialize session manager: " + ToValidUtf8(requested.error().message), kSetup);
      return;
    }
    std::shared_ptr<SessionManager> manager = std::move(*requested);
    if (!manager) {
      LogError("Failed to get session manager", kSetup);
      return;
    }
    // If an unregister began during RequestManager, setup stops here before anything is installed.
    if (g_closing) return;
    InstallManager(manager);
    // The monitor starts before the subscription, so ticks still run if subscribing fails below.
    StartMonitor(source);
    const auto token =
        manager->AddSessionsChanged([](const std::shared_ptr<SessionManager>& from) { OnSessionsChanged(from); });
    if (!token) {
      LogError("Failed to initialize session manager: " + ToValidUtf8(token.error().message), kSetup);
      return;
    }
    // Only a successful subscription replaces the stored one. The session list is then read once
    // right away.
    ReplaceSessionsChanged(manager, *token);
    UpdateSessions(manager);
  } catch (...) {
    LogError("Unknown error initializing session manager", kSetup);
  }
}

template <typename T>
T Take(T& slot) {
  return std::exchange(slot, T{});
}

// Clearing g_monitorRunning ends the monitor loop at its next check. Setup threads are joined
// before the monitor thread is taken, so a monitor started by a setup thread is joined too.
// Notifiers are joined last because the monitor can schedule new ones until it has ended.
void JoinTrackingThreads() noexcept {
  std::vector<std::thread> setups;
  {
    std::lock_guard lock(g_controlMutex);
    g_monitorRunning = false;
    setups = Take(*g_setupThreads);
  }
  for (auto& thread : setups) thread.join();
  std::thread monitor;
  {
    std::lock_guard lock(g_controlMutex);
    monitor = Take(*g_monitorThread);
  }
  if (monitor.joinable()) monitor.join();
  JoinNotifiers();
}

// The array text, or the fixed text that answers instead.
std::expected<std::string, const char*> NowPlaying(MediaSource& source) {
  const auto manager = source.RequestManager();
  if (!manager) return std::unexpected(kNoInfo);
  nlohmann::json result = nlohmann::json::array();
  // A null manager or list counts as zero sessions and ends as kNoSession rather than kNoInfo.
  const auto list = *manager ? (*manager)->Sessions() : Result<std::shared_ptr<SessionList>>(nullptr);
  if (!list) return std::unexpected(kNoInfo);
  const auto count = *list ? (*list)->Size() : Result<std::uint32_t>(0);
  if (!count) return std::unexpected(kNoInfo);
  for (std::uint32_t index = 0; index < *count; ++index) {
    const auto session = (*list)->At(index);
    if (!session) return std::unexpected(kNoInfo);
    // A null session is skipped, but any failed listing step answers kNoInfo for the whole call.
    if (!*session) continue;
    nlohmann::json record = BuildSessionJson(*session);
    // Records that BuildSessionJson left empty, because they lacked a name or an artist, are left
    // out.
    if (!record.is_null() && !record.empty()) result.push_back(std::move(record));
  }
  if (result.empty()) return std::unexpected(kNoSession);
  return result.dump();
}

}  // namespace
}  // namespace cantabel

using namespace cantabel;

CANTABEL_EXPORT void RegisterCallback(MediaCallback callback) {
  try {
    std::lock_guard registration(g_registrationMutex);
    ApplyTimingFromEnvironment();
    // The source is created once and kept across registrations until UnregisterCallback takes it.
    if (!*g_source) *g_source = MakeMediaSource();
    const std::shared_ptr<MediaSource> source = *g_source;
    const ThreadInit init = source->InitializeThread();
    if (init == ThreadInit::Failed) {
      LogError("COM initialization failed", kRegisterCallback);
      return;
    }
    if (init == ThreadInit::Initialized) {
      // Every registration initializes the thread again, so a count already held is released at
      // once and only one is left for UnregisterCallback.
      if (g_threadInitialized) source->UninitializeThread();  // one count per registration is enough
      g_threadInitialized = true;
    }
    try {
      {
        std::lock_guard lock(g_callbackMutex);
        g_mediaCallback = callback;
      }
      // Cleared before the setup thread starts, so SetupTracking and StartMonitor do not stop
      // early.
      g_closing = false;
      std::lock_guard control(g_controlMutex);
      g_setupThreads->push_back(StartThread([source] { SetupTracking(source); }));
    } catch (...) {
      LogError("Failed to setup callback", kRegisterCallback);
    }
  } catch (...) {
    LogError("Failed to setup callback", kRegisterCallback);
  }
}

CANTABEL_EXPORT void UnregisterCallback() {
  try {
    std::lock_guard registration(g_registrationMutex);
    g_closing = true;
    // No lock is held while joining: a notifier that claimed its report still takes g_callbackMutex.
    JoinTrackingThreads();
    const std::shared_ptr<MediaSource> source = Take(*g_source);
    {
      std::lock_guard callback(g_callbackMutex);
      {
        // The sessions are moved out and cleared while g_sessionsMutex is held, inside
        // g_callbackMutex, so no report is delivered during this teardown.
        std::vector<SessionState> dropped;
        std::lock_guard sessions(g_sessionsMutex);
        dropped.swap(*g_sessions);
        dropped.clear();
      }
      RemoveSessionsChanged();
      InstallManager(nullptr);
      g_mediaCallback = nullptr;
      // The exchange releases the initialization at most once, and only if a registration kept
      // one.
      if (source && std::exchange(g_threadInitialized, false)) source->UninitializeThread();
    }
    // Events still queued in the back-end are drained here; they find nothing to change.
    if (source) source->Shutdown();
    ClearReportCache();
  } catch (...) {
  }
}

CANTABEL_EXPORT const char* GetNowPlaying() {
  try {
    // A fresh source for each call, independent of any registered one; every path below shuts it
    // down.
    const std::shared_ptr<MediaSource> source = MakeMediaSource();
    const ThreadInit init = source->InitializeThread();
    if (init == ThreadInit::Failed) {
      source->Shutdown();
      return kComFailed;
    }
    std::expected<std::string, const char*> text = std::unexpected(kNoInfo);
    try {
      // An exception while listing answers kNoInfo, but the thread is still uninitialized and the
      // source shut down.
      text = NowPlaying(*source);
    } catch (...) {
    }
    if (init == ThreadInit::Initialized) source->UninitializeThread();
    source->Shutdown();
    if (!text) return text.error();
    // The text is kept in a global so the returned pointer outlives this call; the next successful
    // call replaces it.
    std::lock_guard lock(g_resultMutex);
    *nowPlayingText = std::move(*text);
    return nowPlayingText->c_str();
  } catch (...) {
    return kNoInfo;
  }
}
