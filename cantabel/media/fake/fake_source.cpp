/*
 * Test doubles for the media source, where each answer comes from a script that tests change under
 * a mutex. FakeSource hands out managers, FakeManager hands out session lists, and FakeSession and
 * FakeThumbnail answer property and stream queries. Gates let a test hold a call partway through
 * and see that it arrived. Registrations track event handlers, and removing one waits for its
 * calls that are already running. InstallFakeSource makes a new source the one that the
 * media-source factory returns.
 */
#include "media/fake/fake_source.hpp"

#include <algorithm>

#include "src/seams.hpp"

namespace cantabel::fake {

void Gate::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  entered_ = 0;  // calls that passed before do not count as held
}

void Gate::Open() {
  std::lock_guard lock(mutex_);
  closed_ = false;
  cv_.notify_all();
}

// The entry is counted and announced before the wait, so WaitEntered wakes while the caller is
// still held; an open gate lets the call through at once.
void Gate::Pass() {
  std::unique_lock lock(mutex_);
  ++entered_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return !closed_; });
}

// Returns true once any call has entered since the last Close, and false on timeout.
bool Gate::WaitEntered(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return entered_ > 0; });
}

class FakeStream final : public ThumbnailStream {
 public:
  explicit FakeStream(FakeThumbnail& owner) : owner_(owner) {}
  Result<std::uint64_t> Size() override { return owner_.size_; }
  // The read is counted before the scripted error is checked. Each read returns up to count bytes,
  // always from the start of the scripted bytes.
  Result<std::vector<std::byte>> Read(std::uint32_t count) override {
    ++owner_.reads_;
    if (owner_.read_error) return std::unexpected(*owner_.read_error);
    const auto length = static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, owner_.bytes_.size()));
    return std::vector<std::byte>(owner_.bytes_.begin(), owner_.bytes_.begin() + length);
  }

 private:
  FakeThumbnail& owner_;
};

// open_error wins over no_stream; no_stream gives success with a null stream. The stream refers
// back to this thumbnail, so the thumbnail must outlive it.
Result<std::unique_ptr<ThumbnailStream>> FakeThumbnail::Open() {
  if (open_error) return std::unexpected(*open_error);
  if (no_stream) return std::unique_ptr<ThumbnailStream>();
  return std::make_unique<FakeStream>(*this);
}

// Tokens rise from next_ and are never reused. Handlers are shared so that Raise can finish a call
// after the handler has been erased.
template <typename Handler>
EventToken Registrations<Handler>::Add(Handler handler) {
  std::lock_guard lock(mutex_);
  const EventToken token = next_++;
  handlers_.emplace(token, std::make_shared<Handler>(std::move(handler)));
  cv_.notify_all();
  return token;
}

// Blocks until every running call for this token returns, so it must not be called from inside
// that token's own handler. A removal that had to wait is counted for WaitRemovalHeld.
template <typename Handler>
void Registrations<Handler>::Remove(EventToken token) {
  std::unique_lock lock(mutex_);
  handlers_.erase(token);
  if (running_[token] > 0) ++removals_held_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return running_[token] == 0; });
  running_.erase(token);
}

// The handlers are copied and marked as running under the lock, then called without it, so
// handlers may add or remove others. A handler removed after the copy still runs once.
template <typename Handler>
template <typename... Args>
void Registrations<Handler>::Raise(const Args&... args) {
  std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> calls;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, handler] : handlers_) {
      ++running_[token];
      calls.emplace_back(token, handler);
    }
  }
  for (const auto& [token, handler] : calls) {
    (*handler)(args...);
    std::lock_guard lock(mutex_);
    --running_[token];
    cv_.notify_all();
  }
}

template <typename Handler>
int Registrations<Handler>::Live() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handlers_.size());
}

template <typename Handler>
bool Registrations<Handler>::WaitLive(int count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, bound, [&] { return static_cast<int>(handlers_.size()) == count; });
}

template <typename Handler>
bool Registrations<Handler>::WaitRemovalHeld(std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, bound, [&] { return removals_held_ > 0; });
}

FakeSession::FakeSession(std::string app_id) { script_.app_id = std::move(app_id); }

void FakeSession::Edit(const std::function<void(SessionScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

SessionScript FakeSession::Script() const {
  std::lock_guard lock(mutex_);
  return script_;
}

// TimelinePropertiesChanged falls through to after the switch, so every event maps to some
// registrations.
Registrations<ChangeHandler>& FakeSession::RegistrationsOf(SessionEvent event) {
  switch (event) {
    case SessionEvent::MediaPropertiesChanged: return media_properties_;
    case SessionEvent::PlaybackInfoChanged: return playback_info_;
    case SessionEvent::TimelinePropertiesChanged: break;
  }
  return timeline_;
}

const Registrations<ChangeHandler>& FakeSession::RegistrationsOf(SessionEvent event) const {
  return const_cast<FakeSession*>(this)->RegistrationsOf(event);
}

void FakeSession::Raise(SessionEvent event) { RegistrationsOf(event).Raise(); }

int FakeSession::LiveHandlers(SessionEvent event) const { return RegistrationsOf(event).Live(); }

int FakeSession::LiveHandlers() const { return media_properties_.Live() + playback_info_.Live() + timeline_.Live(); }

Result<std::string> FakeSession::SourceAppUserModelId() { return Script().app_id; }

// The gate comes before the script is read, so an Edit made while the call is held is what it
// returns. properties_error is checked before no_properties, which succeeds with an empty
// optional.
Result<std::optional<MediaProperties>> FakeSession::TryGetMediaProperties() {
  properties_gate.Pass();
  const SessionScript s = Script();
  if (s.properties_error) return std::unexpected(*s.properties_error);
  if (s.no_properties) return std::optional<MediaProperties>();
  return MediaProperties{s.title, s.artist, s.thumbnail};
}

Result<Timeline> FakeSession::TimelineProperties() {
  const SessionScript s = Script();
  if (s.timeline_error) return std::unexpected(*s.timeline_error);
  return Timeline{s.end_time, s.position};
}

Result<PlaybackStatus> FakeSession::GetPlaybackStatus() { return Script().status; }

// Events named in failing_registrations are refused without touching the registrations.
Result<EventToken> FakeSession::AddHandler(SessionEvent event, ChangeHandler handler) {
  if (Script().failing_registrations.contains(event)) return std::unexpected(SourceError{"registration refused"});
  return RegistrationsOf(event).Add(std::move(handler));
}

void FakeSession::RemoveHandler(SessionEvent event, EventToken token) noexcept { RegistrationsOf(event).Remove(token); }

void FakeManager::Edit(const std::function<void(ManagerScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

int FakeManager::SessionListRequests() const {
  std::lock_guard lock(mutex_);
  return list_requests_;
}

bool FakeManager::WaitSessionListRequests(int count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return list_requested_.wait_for(lock, bound, [&] { return list_requests_ >= count; });
}

bool FakeManager::WaitLiveSessionsChanged(int count, std::chrono::milliseconds bound) const {
  return sessions_changed_.WaitLive(count, bound);
}

bool FakeManager::WaitSessionsChangedRemovalHeld(std::chrono::milliseconds bound) const {
  return sessions_changed_.WaitRemovalHeld(bound);
}

namespace {

class FakeList final : public SessionList {
 public:
  // The list keeps a copy of the script, so it shows the sessions as they were when Sessions was
  // called.
  explicit FakeList(ManagerScript script) : script_(std::move(script)) {}
  Result<std::uint32_t> Size() override {
    if (script_.size_error) return std::unexpected(*script_.size_error);
    return static_cast<std::uint32_t>(script_.sessions.size());
  }
  Result<std::shared_ptr<Session>> At(std::uint32_t index) override {
    if (script_.failing_index == index || index >= script_.sessions.size()) {
      return std::unexpected(SourceError{"element unavailable"});
    }
    return script_.sessions[index];
  }

 private:
  ManagerScript script_;
};

}  // namespace

// The request is counted under the lock and announced after unlocking. sessions_error comes before
// null_list, which succeeds with a null list.
Result<std::shared_ptr<SessionList>> FakeManager::Sessions() {
  sessions_gate.Pass();
  ManagerScript script;
  {
    std::lock_guard lock(mutex_);
    ++list_requests_;
    script = script_;
  }
  list_requested_.notify_all();
  if (script.sessions_error) return std::unexpected(*script.sessions_error);
  if (script.null_list) return std::shared_ptr<SessionList>();
  return std::make_shared<FakeList>(std::move(script));
}

Result<EventToken> FakeManager::AddSessionsChanged(SessionsChangedHandler handler) {
  {
    std::lock_guard lock(mutex_);
    if (script_.registration_error) return std::unexpected(*script_.registration_error);
  }
  return sessions_changed_.Add(std::move(handler));
}

int FakeManager::LiveSessionsChanged() const { return sessions_changed_.Live(); }

void FakeManager::RemoveSessionsChanged(EventToken token) noexcept { sessions_changed_.Remove(token); }

// shared_from_this requires this manager to be owned by a shared_ptr.
void FakeManager::RaiseSessionsChanged() {
  const std::shared_ptr<SessionManager> self = shared_from_this();
  sessions_changed_.Raise(self);
}

void FakeSource::Edit(const std::function<void(SourceScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

int FakeSource::ManagerRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeSource::Shutdowns() const {
  std::lock_guard lock(mutex_);
  return shutdowns_;
}

int FakeSource::ThreadBalance() const {
  std::lock_guard lock(mutex_);
  return thread_balance_;
}

// The balance counts successful initializations minus uninitializations, so it reads zero when
// each one was undone.
ThreadInit FakeSource::InitializeThread() {
  std::lock_guard lock(mutex_);
  if (script_.init == ThreadInit::Initialized) ++thread_balance_;
  return script_.init;
}

void FakeSource::UninitializeThread() noexcept {
  std::lock_guard lock(mutex_);
  --thread_balance_;
}

// Queued answers are used first, in order; after that every call gives later_error if set, or else
// the manager. For example, a queue of [error, m1] gives error, then m1, then the scripted manager
// each time.
Result<std::shared_ptr<SessionManager>> FakeSource::RequestManager() {
  request_gate.Pass();
  std::lock_guard lock(mutex_);
  ++requests_;
  if (script_.requests.empty()) {
    if (script_.later_error) return std::unexpected(*script_.later_error);
    return script_.manager;
  }
  auto answer = std::move(script_.requests.front());
  script_.requests.pop_front();
  return answer;
}

void FakeSource::Shutdown() noexcept {
  std::lock_guard lock(mutex_);
  ++shutdowns_;
}

namespace {

std::mutex g_installedMutex;
std::shared_ptr<FakeSource> g_installed;

// Returns the current global under its lock, so a later install takes effect on the next call.
std::shared_ptr<MediaSource> Installed() {
  std::lock_guard lock(g_installedMutex);
  return g_installed;
}

}  // namespace

// Each call replaces the previously installed source.
std::shared_ptr<FakeSource> InstallFakeSource() {
  auto source = std::make_shared<FakeSource>();
  {
    std::lock_guard lock(g_installedMutex);
    g_installed = source;
  }
  SetMediaSourceFactoryForTests(&Installed);
  return source;
}

}  // namespace cantabel::fake
