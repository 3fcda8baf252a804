/*
 * Exposes the players on the session bus as a MediaSource. MprisSource connects one Bus lazily and
 * hands out a new MprisManager on each request. The manager lists bus names, keeps those under the
 * MPRIS prefix, sorts them and keeps one name per process. MprisSessionList then turns each kept
 * name into an MprisSession on demand. A single CoverLoader is shared by the managers, lists and
 * sessions of one source.
 */
#include "media/mpris/mpris_source.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "media/mpris/bus.hpp"
#include "media/mpris/cover.hpp"
#include "media/mpris/metadata.hpp"
#include "media/mpris/mpris_session.hpp"

namespace cantabel {
namespace mpris {
namespace {

// Passed to the shared CoverLoader; it is the same value as kMaxThumbnailBytes.
constexpr std::uint64_t kCoverCap = 10'485'760;

class MprisSessionList final : public SessionList {
 public:
  MprisSessionList(std::shared_ptr<Bus> bus, std::shared_ptr<CoverLoader> covers, std::vector<std::string> names)
      : bus_(std::move(bus)), covers_(std::move(covers)), names_(std::move(names)) {}

  Result<std::uint32_t> Size() override { return static_cast<std::uint32_t>(names_.size()); }
  // Each call builds a fresh session, so each one has its own metadata cache and owner lookup.
  Result<std::shared_ptr<Session>> At(std::uint32_t index) override {
    if (index >= names_.size()) return std::unexpected(SourceError{"index out of range"});
    return std::make_shared<MprisSession>(bus_, covers_, names_[index]);
  }

 private:
  std::shared_ptr<Bus> bus_;
  std::shared_ptr<CoverLoader> covers_;
  std::vector<std::string> names_;
};

class MprisManager final : public SessionManager, public std::enable_shared_from_this<MprisManager> {
 public:
  MprisManager(std::shared_ptr<Bus> bus, std::shared_ptr<CoverLoader> covers)
      : bus_(std::move(bus)), covers_(std::move(covers)) {}

  Result<std::shared_ptr<SessionList>> Sessions() override {
    const auto reply = bus_->Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                                  nullptr, G_VARIANT_TYPE("(as)"));
    if (!reply) return std::unexpected(reply.error());
    std::vector<std::string> names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply->get(), "(as)", &iter);
    // "&s" borrows each string from the reply, and it is copied into names before iter is freed.
    while (g_variant_iter_next(iter, "&s", &name)) {
      const std::string_view text(name);
      // The bare prefix is excluded, so only names with something after the prefix count.
      if (text.starts_with(kBusNamePrefix) && text.size() > kBusNamePrefix.size()) names.emplace_back(text);
    }
    g_variant_iter_free(iter);
    // Sorting fixes the session order and decides which name of a process is kept: the first one
    // in sorted order.
    std::sort(names.begin(), names.end());
    return std::make_shared<MprisSessionList>(bus_, covers_, OneNamePerProcess(names));
  }

  Result<EventToken> AddSessionsChanged(SessionsChangedHandler handler) override {
    // Listens to the bus daemon's NameOwnerChanged, with the MPRIS name as an extra match field.
    SignalMatch match{"org.freedesktop.DBus",  "org.freedesktop.DBus",   "NameOwnerChanged",
                      "/org/freedesktop/DBus", "org.mpris.MediaPlayer2", true};
    // The callback holds only a weak reference, so after the manager is destroyed its signals are
    // dropped instead of reaching the handler.
    return bus_->Subscribe(match, [self = weak_from_this(), handler = std::move(handler)](GVariant*) {
      if (const auto sender = self.lock()) handler(sender);
    });
  }

  void RemoveSessionsChanged(EventToken token) noexcept override { bus_->Unsubscribe(token); }

 private:
  // A player may own several names from one process (VLC does, on two connections): it is one session,
  // read through the first of its names. A name whose process cannot be told stays a session of its own.
  [[nodiscard]] std::vector<std::string> OneNamePerProcess(const std::vector<std::string>& sorted_names) {
    std::vector<std::string> kept;
    std::set<guint32> processes;
    for (const std::string& name : sorted_names) {
      const auto reply =
          bus_->Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"));
      guint32 process = 0;
      if (reply) g_variant_get(reply->get(), "(u)", &process);
      // The second member of insert's result is true only for the first name seen from a process:
      // if names a and b are both owned by process 42, only a is kept. A failed lookup keeps the
      // name without touching the set.
      if (!reply || processes.insert(process).second) kept.push_back(name);
    }
    return kept;
  }

  std::shared_ptr<Bus> bus_;
  std::shared_ptr<CoverLoader> covers_;
};

class MprisSource final : public MediaSource {
 public:
  // Nothing is set up per thread for D-Bus.
  ThreadInit InitializeThread() override { return ThreadInit::OtherMode; }
  void UninitializeThread() noexcept override {}

  // Connects once under mutex_ and reuses the connection for later managers. A failed connect is
  // returned and retried on the next request.
  Result<std::shared_ptr<SessionManager>> RequestManager() override {
    std::lock_guard lock(mutex_);
    if (!bus_) {
      auto connected = Bus::Connect();
      if (!connected) return std::unexpected(connected.error());
      bus_ = std::move(*connected);
    }
    return std::make_shared<MprisManager>(bus_, covers_);
  }

  void Shutdown() noexcept override {
    std::lock_guard lock(mutex_);
    // The bus is shut down but bus_ is kept, so a later RequestManager reuses it rather than
    // reconnecting.
    if (bus_) bus_->Shutdown();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Bus> bus_;
  std::shared_ptr<CoverLoader> covers_ = std::make_shared<CoverLoader>(kCoverCap);
};

}  // namespace
}  // namespace mpris

std::shared_ptr<MediaSource> MakeMprisSource() { return std::make_shared<mpris::MprisSource>(); }

}  // namespace cantabel
