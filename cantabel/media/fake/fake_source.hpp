#pragma once
// A scriptable in-process media source for tests: every step can give a value, a null or an error, gates
// hold calls until a test opens them, events are raised from test threads, and live registrations are
// counted. Removing a registration waits for a delivery of it that is running, as the D-Bus back-end's
// teardown does.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/media_source.hpp"

namespace cantabel::fake {

// Holds the calls that pass it while it is closed.
class Gate {
 public:
  void Close();
  void Open();
  // Called by the fake at the gated step.
  void Pass();
  // Whether a call reached the gate since it was last closed (and is held there, while it still is)
  // within the timeout.
  [[nodiscard]] bool WaitEntered(std::chrono::milliseconds timeout = std::chrono::minutes(1));

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool closed_ = false;
  int entered_ = 0;
};

class FakeThumbnail final : public Thumbnail {
 public:
  explicit FakeThumbnail(std::vector<std::byte> bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  FakeThumbnail(std::vector<std::byte> bytes, std::uint64_t reported_size)
      : bytes_(std::move(bytes)), size_(reported_size) {}

  std::optional<SourceError> open_error;
  bool no_stream = false;
  std::optional<SourceError> read_error;
  std::string known_as;  // the identity

  Result<std::unique_ptr<ThumbnailStream>> Open() override;
  std::string Identity() override { return known_as; }
  [[nodiscard]] int Reads() const { return reads_; }

 private:
  friend class FakeStream;
  std::vector<std::byte> bytes_;
  std::uint64_t size_;
  std::atomic<int> reads_ = 0;
};

struct SessionScript {
  Result<std::string> app_id = std::string("app");
  std::optional<SourceError> properties_error;
  bool no_properties = false;
  Result<std::string> title = std::string("Title");
  Result<std::string> artist = std::string("Artist");
  Result<std::shared_ptr<Thumbnail>> thumbnail = std::shared_ptr<Thumbnail>();
  std::optional<SourceError> timeline_error;
  Result<TimeSpan> end_time = TimeSpan(0);
  Result<TimeSpan> position = TimeSpan(0);
  Result<PlaybackStatus> status = PlaybackStatus::Playing;
  std::set<SessionEvent> failing_registrations;
};

// Registrations with counted, waitable deliveries; shared by sessions and managers.
template <typename Handler>
class Registrations {
 public:
  EventToken Add(Handler handler);
  void Remove(EventToken token);
  // Calls every handler in force; a removal of one of them waits for its call.
  template <typename... Args>
  void Raise(const Args&... args);
  [[nodiscard]] int Live() const;
  // Whether `count` handlers are in force within the bound.
  [[nodiscard]] bool WaitLive(int count, std::chrono::milliseconds bound) const;
  // Whether a removal waits for a running call of its handler within the bound.
  [[nodiscard]] bool WaitRemovalHeld(std::chrono::milliseconds bound) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::map<EventToken, std::shared_ptr<Handler>> handlers_;
  std::map<EventToken, int> running_;
  int removals_held_ = 0;
  EventToken next_ = 1;
};

class FakeSession final : public Session {
 public:
  explicit FakeSession(std::string app_id = "app");

  void Edit(const std::function<void(SessionScript&)>& change);
  void Raise(SessionEvent event);
  [[nodiscard]] int LiveHandlers(SessionEvent event) const;
  [[nodiscard]] int LiveHandlers() const;
  Gate properties_gate;

  Result<std::string> SourceAppUserModelId() override;
  Result<std::optional<MediaProperties>> TryGetMediaProperties() override;
  Result<Timeline> TimelineProperties() override;
  Result<PlaybackStatus> GetPlaybackStatus() override;
  Result<EventToken> AddHandler(SessionEvent event, ChangeHandler handler) override;
  void RemoveHandler(SessionEvent event, EventToken token) noexcept override;

 private:
  [[nodiscard]] SessionScript Script() const;
  [[nodiscard]] Registrations<ChangeHandler>& RegistrationsOf(SessionEvent event);
  [[nodiscard]] const Registrations<ChangeHandler>& RegistrationsOf(SessionEvent event) const;

  mutable std::mutex mutex_;
  SessionScript script_;
  Registrations<ChangeHandler> media_properties_;
  Registrations<ChangeHandler> playback_info_;
  Registrations<ChangeHandler> timeline_;
};

struct ManagerScript {
  std::optional<SourceError> sessions_error;
  bool null_list = false;
  std::optional<SourceError> size_error;
  std::vector<std::shared_ptr<Session>> sessions;  // null entries stand for empty references
  std::optional<std::uint32_t> failing_index;      // taking this element fails
  std::optional<SourceError> registration_error;
};

class FakeManager final : public SessionManager, public std::enable_shared_from_this<FakeManager> {
 public:
  void Edit(const std::function<void(ManagerScript&)>& change);
  void RaiseSessionsChanged();
  [[nodiscard]] int LiveSessionsChanged() const;
  [[nodiscard]] int SessionListRequests() const;
  // Waits for that many sessions-changed registrations in force, or for that many session list requests.
  [[nodiscard]] bool WaitLiveSessionsChanged(int count,
                                             std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  [[nodiscard]] bool WaitSessionListRequests(int count,
                                             std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  // Whether a removal of a sessions-changed registration waits for the delivery that is running.
  [[nodiscard]] bool WaitSessionsChangedRemovalHeld(std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  Gate sessions_gate;

  Result<std::shared_ptr<SessionList>> Sessions() override;
  Result<EventToken> AddSessionsChanged(SessionsChangedHandler handler) override;
  void RemoveSessionsChanged(EventToken token) noexcept override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable list_requested_;
  ManagerScript script_;
  int list_requests_ = 0;
  Registrations<SessionsChangedHandler> sessions_changed_;
};

struct SourceScript {
  ThreadInit init = ThreadInit::Initialized;
  // Answers of RequestManager, in turn; when none is left, `manager` is given, or `later_error` if set.
  std::deque<Result<std::shared_ptr<SessionManager>>> requests;
  std::shared_ptr<SessionManager> manager;
  std::optional<SourceError> later_error;
};

class FakeSource final : public MediaSource {
 public:
  void Edit(const std::function<void(SourceScript&)>& change);
  Gate request_gate;
  [[nodiscard]] int ManagerRequests() const;
  [[nodiscard]] int Shutdowns() const;
  [[nodiscard]] int ThreadBalance() const;  // initialisations that count minus uninitialisations

  ThreadInit InitializeThread() override;
  void UninitializeThread() noexcept override;
  Result<std::shared_ptr<SessionManager>> RequestManager() override;
  void Shutdown() noexcept override;

 private:
  mutable std::mutex mutex_;
  SourceScript script_;
  int requests_ = 0;
  int shutdowns_ = 0;
  int thread_balance_ = 0;
};

// Makes a new fake the source that the library creates from now on.
std::shared_ptr<FakeSource> InstallFakeSource();

}  // namespace cantabel::fake
