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
  void close();
  void open();
  // Called by the fake at the gated step.
  void pass();
  // Whether a call reached the gate since it was last closed (and is held there, while it still is)
  // within the timeout.
  [[nodiscard]] bool wait_entered(std::chrono::milliseconds timeout = std::chrono::minutes(1));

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

  Result<std::unique_ptr<ThumbnailStream>> open() override;
  std::string identity() override { return known_as; }
  [[nodiscard]] int reads() const { return reads_; }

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
  EventToken add(Handler handler);
  void remove(EventToken token);
  // Calls every handler in force; a removal of one of them waits for its call.
  template <typename... Args>
  void raise(const Args&... args);
  [[nodiscard]] int live() const;
  // Whether `count` handlers are in force within the bound.
  [[nodiscard]] bool wait_live(int count, std::chrono::milliseconds bound) const;
  // Whether a removal waits for a running call of its handler within the bound.
  [[nodiscard]] bool wait_removal_held(std::chrono::milliseconds bound) const;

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

  void edit(const std::function<void(SessionScript&)>& change);
  void raise(SessionEvent event);
  [[nodiscard]] int live_handlers(SessionEvent event) const;
  [[nodiscard]] int live_handlers() const;
  Gate properties_gate;

  Result<std::string> source_app_user_model_id() override;
  Result<std::optional<MediaProperties>> try_get_media_properties() override;
  Result<Timeline> timeline_properties() override;
  Result<PlaybackStatus> playback_status() override;
  Result<EventToken> add_handler(SessionEvent event, ChangeHandler handler) override;
  void remove_handler(SessionEvent event, EventToken token) noexcept override;

 private:
  [[nodiscard]] SessionScript script() const;
  [[nodiscard]] Registrations<ChangeHandler>& registrations(SessionEvent event);
  [[nodiscard]] const Registrations<ChangeHandler>& registrations(SessionEvent event) const;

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
  void edit(const std::function<void(ManagerScript&)>& change);
  void raise_sessions_changed();
  [[nodiscard]] int live_sessions_changed() const;
  [[nodiscard]] int session_list_requests() const;
  // Waits for that many sessions-changed registrations in force, or for that many session list requests.
  [[nodiscard]] bool wait_live_sessions_changed(int count,
                                                std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  [[nodiscard]] bool wait_session_list_requests(int count,
                                                std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  // Whether a removal of a sessions-changed registration waits for the delivery that is running.
  [[nodiscard]] bool wait_sessions_changed_removal_held(
      std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  Gate sessions_gate;

  Result<std::shared_ptr<SessionList>> sessions() override;
  Result<EventToken> add_sessions_changed(SessionsChangedHandler handler) override;
  void remove_sessions_changed(EventToken token) noexcept override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable list_requested_;
  ManagerScript script_;
  int list_requests_ = 0;
  Registrations<SessionsChangedHandler> sessions_changed_;
};

struct SourceScript {
  ThreadInit init = ThreadInit::Initialized;
  // Answers of request_manager, in turn; when none is left, `manager` is given, or `later_error` if set.
  std::deque<Result<std::shared_ptr<SessionManager>>> requests;
  std::shared_ptr<SessionManager> manager;
  std::optional<SourceError> later_error;
};

class FakeSource final : public MediaSource {
 public:
  void edit(const std::function<void(SourceScript&)>& change);
  Gate request_gate;
  [[nodiscard]] int manager_requests() const;
  [[nodiscard]] int shutdowns() const;
  [[nodiscard]] int thread_balance() const;  // initialisations that count minus uninitialisations

  ThreadInit initialize_thread() override;
  void uninitialize_thread() noexcept override;
  Result<std::shared_ptr<SessionManager>> request_manager() override;
  void shutdown() noexcept override;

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
