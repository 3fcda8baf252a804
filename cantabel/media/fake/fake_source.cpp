#include "media/fake/fake_source.hpp"

#include <algorithm>

#include "src/seams.hpp"

namespace cantabel::fake {

void Gate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  entered_ = 0;  // calls that passed before do not count as held
}

void Gate::open() {
  std::lock_guard lock(mutex_);
  closed_ = false;
  cv_.notify_all();
}

void Gate::pass() {
  std::unique_lock lock(mutex_);
  ++entered_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return !closed_; });
}

bool Gate::wait_entered(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return entered_ > 0; });
}

class FakeStream final : public ThumbnailStream {
 public:
  explicit FakeStream(FakeThumbnail& owner) : owner_(owner) {}
  Result<std::uint64_t> size() override { return owner_.size_; }
  Result<std::vector<std::byte>> read(std::uint32_t count) override {
    ++owner_.reads_;
    if (owner_.read_error) return std::unexpected(*owner_.read_error);
    const auto length = static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, owner_.bytes_.size()));
    return std::vector<std::byte>(owner_.bytes_.begin(), owner_.bytes_.begin() + length);
  }

 private:
  FakeThumbnail& owner_;
};

Result<std::unique_ptr<ThumbnailStream>> FakeThumbnail::open() {
  if (open_error) return std::unexpected(*open_error);
  if (no_stream) return std::unique_ptr<ThumbnailStream>();
  return std::make_unique<FakeStream>(*this);
}

template <typename Handler>
EventToken Registrations<Handler>::add(Handler handler) {
  std::lock_guard lock(mutex_);
  const EventToken token = next_++;
  handlers_.emplace(token, std::make_shared<Handler>(std::move(handler)));
  cv_.notify_all();
  return token;
}

template <typename Handler>
void Registrations<Handler>::remove(EventToken token) {
  std::unique_lock lock(mutex_);
  handlers_.erase(token);
  if (running_[token] > 0) ++removals_held_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return running_[token] == 0; });
  running_.erase(token);
}

template <typename Handler>
template <typename... Args>
void Registrations<Handler>::raise(const Args&... args) {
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
int Registrations<Handler>::live() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handlers_.size());
}

template <typename Handler>
bool Registrations<Handler>::wait_live(int count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, bound, [&] { return static_cast<int>(handlers_.size()) == count; });
}

template <typename Handler>
bool Registrations<Handler>::wait_removal_held(std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, bound, [&] { return removals_held_ > 0; });
}

FakeSession::FakeSession(std::string app_id) { script_.app_id = std::move(app_id); }

void FakeSession::edit(const std::function<void(SessionScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

SessionScript FakeSession::script() const {
  std::lock_guard lock(mutex_);
  return script_;
}

Registrations<ChangeHandler>& FakeSession::registrations(SessionEvent event) {
  switch (event) {
    case SessionEvent::MediaPropertiesChanged: return media_properties_;
    case SessionEvent::PlaybackInfoChanged: return playback_info_;
    case SessionEvent::TimelinePropertiesChanged: break;
  }
  return timeline_;
}

const Registrations<ChangeHandler>& FakeSession::registrations(SessionEvent event) const {
  return const_cast<FakeSession*>(this)->registrations(event);
}

void FakeSession::raise(SessionEvent event) { registrations(event).raise(); }

int FakeSession::live_handlers(SessionEvent event) const { return registrations(event).live(); }

int FakeSession::live_handlers() const { return media_properties_.live() + playback_info_.live() + timeline_.live(); }

Result<std::string> FakeSession::source_app_user_model_id() { return script().app_id; }

Result<std::optional<MediaProperties>> FakeSession::try_get_media_properties() {
  properties_gate.pass();
  const SessionScript s = script();
  if (s.properties_error) return std::unexpected(*s.properties_error);
  if (s.no_properties) return std::optional<MediaProperties>();
  return MediaProperties{s.title, s.artist, s.thumbnail};
}

Result<Timeline> FakeSession::timeline_properties() {
  const SessionScript s = script();
  if (s.timeline_error) return std::unexpected(*s.timeline_error);
  return Timeline{s.end_time, s.position};
}

Result<PlaybackStatus> FakeSession::playback_status() { return script().status; }

Result<EventToken> FakeSession::add_handler(SessionEvent event, ChangeHandler handler) {
  if (script().failing_registrations.contains(event)) return std::unexpected(SourceError{"registration refused"});
  return registrations(event).add(std::move(handler));
}

void FakeSession::remove_handler(SessionEvent event, EventToken token) noexcept { registrations(event).remove(token); }

void FakeManager::edit(const std::function<void(ManagerScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

int FakeManager::session_list_requests() const {
  std::lock_guard lock(mutex_);
  return list_requests_;
}

bool FakeManager::wait_session_list_requests(int count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return list_requested_.wait_for(lock, bound, [&] { return list_requests_ >= count; });
}

bool FakeManager::wait_live_sessions_changed(int count, std::chrono::milliseconds bound) const {
  return sessions_changed_.wait_live(count, bound);
}

bool FakeManager::wait_sessions_changed_removal_held(std::chrono::milliseconds bound) const {
  return sessions_changed_.wait_removal_held(bound);
}

namespace {

class FakeList final : public SessionList {
 public:
  explicit FakeList(ManagerScript script) : script_(std::move(script)) {}
  Result<std::uint32_t> size() override {
    if (script_.size_error) return std::unexpected(*script_.size_error);
    return static_cast<std::uint32_t>(script_.sessions.size());
  }
  Result<std::shared_ptr<Session>> at(std::uint32_t index) override {
    if (script_.failing_index == index || index >= script_.sessions.size()) {
      return std::unexpected(SourceError{"element unavailable"});
    }
    return script_.sessions[index];
  }

 private:
  ManagerScript script_;
};

}  // namespace

Result<std::shared_ptr<SessionList>> FakeManager::sessions() {
  sessions_gate.pass();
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

Result<EventToken> FakeManager::add_sessions_changed(SessionsChangedHandler handler) {
  {
    std::lock_guard lock(mutex_);
    if (script_.registration_error) return std::unexpected(*script_.registration_error);
  }
  return sessions_changed_.add(std::move(handler));
}

int FakeManager::live_sessions_changed() const { return sessions_changed_.live(); }

void FakeManager::remove_sessions_changed(EventToken token) noexcept { sessions_changed_.remove(token); }

void FakeManager::raise_sessions_changed() {
  const std::shared_ptr<SessionManager> self = shared_from_this();
  sessions_changed_.raise(self);
}

void FakeSource::edit(const std::function<void(SourceScript&)>& change) {
  std::lock_guard lock(mutex_);
  change(script_);
}

int FakeSource::manager_requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeSource::shutdowns() const {
  std::lock_guard lock(mutex_);
  return shutdowns_;
}

int FakeSource::thread_balance() const {
  std::lock_guard lock(mutex_);
  return thread_balance_;
}

ThreadInit FakeSource::initialize_thread() {
  std::lock_guard lock(mutex_);
  if (script_.init == ThreadInit::Initialized) ++thread_balance_;
  return script_.init;
}

void FakeSource::uninitialize_thread() noexcept {
  std::lock_guard lock(mutex_);
  --thread_balance_;
}

Result<std::shared_ptr<SessionManager>> FakeSource::request_manager() {
  request_gate.pass();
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

void FakeSource::shutdown() noexcept {
  std::lock_guard lock(mutex_);
  ++shutdowns_;
}

namespace {

std::mutex g_installedMutex;
std::shared_ptr<FakeSource> g_installed;

std::shared_ptr<MediaSource> installed() {
  std::lock_guard lock(g_installedMutex);
  return g_installed;
}

}  // namespace

std::shared_ptr<FakeSource> InstallFakeSource() {
  auto source = std::make_shared<FakeSource>();
  {
    std::lock_guard lock(g_installedMutex);
    g_installed = source;
  }
  SetMediaSourceFactoryForTests(&installed);
  return source;
}

}  // namespace cantabel::fake
