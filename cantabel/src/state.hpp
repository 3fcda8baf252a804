#pragma once
// The library's process-wide state, its mutexes and its one lock order.
//
// Lock order: g_callbackMutex before g_sessionsMutex; g_managerMutex and g_notifierThreadsMutex are leaves,
// held only to read or swap what they guard. g_registrationMutex serializes RegisterCallback and
// UnregisterCallback and is taken before any other. No mutex is held while a scan calls the media source,
// nor while a notifier waits for its deadline, nor while a thread of the library is joined.
//
// Every global is trivially destructible or Leaky: when the process ends with a registration in force,
// nothing is joined, released or called at exit.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cantabel/cantabel.h"
#include "media/media_source.hpp"
#include "src/leaky.hpp"

namespace cantabel {

// One tracked session and its three change registrations; moved, never copied. Destroying it removes the
// registrations from the session that holds them.
class SessionState {
 public:
  explicit SessionState(std::shared_ptr<Session> tracked) noexcept : session(std::move(tracked)) {}
  SessionState(SessionState&& other) noexcept;
  SessionState& operator=(SessionState&& other) noexcept;
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  ~SessionState();

  std::shared_ptr<Session> session;
  EventToken media_properties_changed_token = 0;
  EventToken playback_info_changed_token = 0;
  EventToken timeline_properties_changed_token = 0;

 private:
  void Release() noexcept;
};

// A joinable notifier thread and whether its body has finished, so that finished ones can be joined.
struct NotifierThreadSlot {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

using Clock = std::chrono::steady_clock;

// Registration.
extern std::mutex g_registrationMutex;
extern Leaky<std::shared_ptr<MediaSource>> g_source;  // under g_registrationMutex; read by its own threads
extern bool g_threadInitialized;                      // RegisterCallback's thread set-up counts; same guard
extern std::atomic<bool> g_closing;                   // set first by UnregisterCallback, cleared by RegisterCallback

// Manager and its SessionsChanged registration, kept with the manager that holds it.
extern std::mutex g_managerMutex;
extern Leaky<std::shared_ptr<SessionManager>> g_manager;
extern Leaky<std::shared_ptr<SessionManager>> g_sessionsChangedHolder;
extern EventToken g_sessionsChangedToken;

// Monitor and setup threads.
extern std::mutex g_controlMutex;
extern bool g_monitorRunning;
extern Leaky<std::thread> g_monitorThread;
extern Leaky<std::vector<std::thread>> g_setupThreads;

// Tracked sessions.
extern std::mutex g_sessionsMutex;
extern Leaky<std::vector<SessionState>> g_sessions;

// The host's callback.
extern std::mutex g_callbackMutex;
extern MediaCallback g_mediaCallback;

// Debounce.
extern std::mutex g_notifyMutex;
extern std::atomic<bool> g_notifyPending;
extern Clock::time_point g_notifyDeadline;
extern Leaky<std::condition_variable> g_notifyCv;
extern std::mutex g_notifierThreadsMutex;
extern Leaky<std::list<NotifierThreadSlot>> g_notifierThreads;

// GetNowPlaying's result.
extern std::mutex g_resultMutex;
extern Leaky<std::string> nowPlayingText;

// The manager in g_manager, read under its mutex.
[[nodiscard]] std::shared_ptr<SessionManager> CurrentManager();
void InstallManager(std::shared_ptr<SessionManager> manager);

}  // namespace cantabel
