#pragma once
// The media-source layer that the library reads: a session manager with its sessions and a sessions-changed
// event; per session the application id, media properties, timeline, playback status and three change
// events; thumbnail streams; per-thread initialisation. Back-ends: MPRIS over D-Bus and an in-process fake.
//
// A platform failure is a value (`SourceError`, its message is what the library logs); an empty reference
// where the platform may hand out none is a null pointer or an empty optional.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cantabel {

struct SourceError {
  std::string message;
};

template <typename T>
using Result = std::expected<T, SourceError>;

// Time spans count 100-nanosecond ticks, as the sessions' timelines do.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// An event registration; 0 is never handed out for a registration in force.
using EventToken = std::int64_t;

using ChangeHandler = std::function<void()>;

enum class PlaybackStatus : int { Closed = 0, Opened = 1, Changing = 2, Stopped = 3, Playing = 4, Paused = 5 };

// One opened thumbnail: its size, then one read of up to `count` bytes.
class ThumbnailStream {
 public:
  virtual ~ThumbnailStream() = default;
  [[nodiscard]] virtual Result<std::uint64_t> Size() = 0;
  [[nodiscard]] virtual Result<std::vector<std::byte>> Read(std::uint32_t count) = 0;
};

// A reference to a thumbnail; opening it may give no stream (null).
class Thumbnail {
 public:
  virtual ~Thumbnail() = default;
  [[nodiscard]] virtual Result<std::unique_ptr<ThumbnailStream>> Open() = 0;
  // What the bytes are known by, cheaply: equal identities give equal bytes. Empty: not known.
  [[nodiscard]] virtual std::string Identity() = 0;
};

struct MediaProperties {
  Result<std::string> title;
  Result<std::string> artist;
  Result<std::shared_ptr<Thumbnail>> thumbnail;  // null: the properties carry no thumbnail
};

struct Timeline {
  Result<TimeSpan> end_time;
  Result<TimeSpan> position;
};

enum class SessionEvent { MediaPropertiesChanged, PlaybackInfoChanged, TimelinePropertiesChanged };

class Session {
 public:
  virtual ~Session() = default;
  [[nodiscard]] virtual Result<std::string> SourceAppUserModelId() = 0;
  // An empty optional: the session gave no properties.
  [[nodiscard]] virtual Result<std::optional<MediaProperties>> TryGetMediaProperties() = 0;
  [[nodiscard]] virtual Result<Timeline> TimelineProperties() = 0;
  [[nodiscard]] virtual Result<PlaybackStatus> GetPlaybackStatus() = 0;
  [[nodiscard]] virtual Result<EventToken> AddHandler(SessionEvent event, ChangeHandler handler) = 0;
  // Once it returns, the handler is not called any more; removing token 0 or an unknown token does nothing.
  virtual void RemoveHandler(SessionEvent event, EventToken token) noexcept = 0;
};

class SessionList {
 public:
  virtual ~SessionList() = default;
  [[nodiscard]] virtual Result<std::uint32_t> Size() = 0;
  [[nodiscard]] virtual Result<std::shared_ptr<Session>> At(std::uint32_t index) = 0;
};

class SessionManager;
using SessionsChangedHandler = std::function<void(const std::shared_ptr<SessionManager>& sender)>;

class SessionManager {
 public:
  virtual ~SessionManager() = default;
  // Null: the manager gave no list.
  [[nodiscard]] virtual Result<std::shared_ptr<SessionList>> Sessions() = 0;
  [[nodiscard]] virtual Result<EventToken> AddSessionsChanged(SessionsChangedHandler handler) = 0;
  virtual void RemoveSessionsChanged(EventToken token) noexcept = 0;
};

enum class ThreadInit {
  Initialized,  // counts: uninitialize once later on the same thread
  OtherMode,    // the thread was set up differently before; usable, adds nothing to undo
  Failed,
};

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  [[nodiscard]] virtual ThreadInit InitializeThread() = 0;
  virtual void UninitializeThread() noexcept = 0;
  // Null: no manager could be had.
  [[nodiscard]] virtual Result<std::shared_ptr<SessionManager>> RequestManager() = 0;
  // Ends every delivery of events and whatever threads the back-end runs; called once, after every
  // registration has been removed, and nothing of the back-end runs after it returns.
  virtual void Shutdown() noexcept = 0;
};

}  // namespace cantabel
