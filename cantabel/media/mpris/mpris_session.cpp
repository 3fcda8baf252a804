/*
 * Implements one MPRIS player as a Session by calling D-Bus methods on the player's name through
 * the shared Bus. Media properties, timeline and playback status each come from Properties.Get
 * calls on the player object. TimelineProperties reuses a Metadata read made less than 50 ms
 * earlier, which TryGetMediaProperties always refreshes, and mutex_ guards that cache. Cover art
 * is only fetched when a CoverThumbnail is opened. Change handlers subscribe to signals from the
 * player's unique owner name, which Owner resolves once and then caches.
 */
#include "media/mpris/mpris_session.hpp"

#include <algorithm>
#include <cstring>

namespace cantabel::mpris {
namespace {

constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// RecentMetadata reuses a Metadata read younger than this instead of making another bus call.
constexpr auto kMetadataReuse = std::chrono::milliseconds(50);

// Size reports the loader's size field. Each Read returns the first min(count, bytes.size())
// bytes, so a count of 4096 on a 1000-byte cover gives all 1000.
class CoverStream final : public ThumbnailStream {
 public:
  explicit CoverStream(CoverBytes cover) : cover_(std::move(cover)) {}
  Result<std::uint64_t> Size() override { return cover_.size; }
  Result<std::vector<std::byte>> Read(std::uint32_t count) override {
    const std::size_t length = std::min<std::size_t>(count, cover_.bytes.size());
    return std::vector<std::byte>(cover_.bytes.begin(), cover_.bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }

 private:
  CoverBytes cover_;
};

class CoverThumbnail final : public Thumbnail {
 public:
  CoverThumbnail(std::shared_ptr<CoverLoader> covers, std::string url)
      : covers_(std::move(covers)), url_(std::move(url)) {}
  Result<std::unique_ptr<ThumbnailStream>> Open() override {
    auto cover = covers_->Load(url_);
    // A failed load is not an error here: Open succeeds with a null stream.
    if (!cover) return std::unique_ptr<ThumbnailStream>();
    return std::make_unique<CoverStream>(std::move(*cover));
  }
  std::string Identity() override { return CoverLoader::Identity(url_); }

 private:
  std::shared_ptr<CoverLoader> covers_;
  std::string url_;
};

TimeSpan FromMicroseconds(std::int64_t microseconds) {
  return std::chrono::duration_cast<TimeSpan>(std::chrono::microseconds(microseconds));
}

// Whether a PropertiesChanged of the player interface names `property` as changed or invalidated.
bool NamesProperty(GVariant* parameters, const char* property) {
  // Signals of any other shape are ignored rather than misread, since the code below indexes
  // children 1 and 2 of this signature.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return false;
  const VariantPtr changed(g_variant_get_child_value(parameters, 1));
  const VariantPtr value(g_variant_lookup_value(changed.get(), property, nullptr));
  if (value) return true;
  // If the property is not in the changed values, child 2 lists properties that changed without a
  // value, and that still counts as a change.
  const VariantPtr invalidated(g_variant_get_child_value(parameters, 2));
  gsize count = 0;
  const gchar** names = g_variant_get_strv(invalidated.get(), &count);
  const bool found =
      std::any_of(names, names + count, [&](const gchar* name) { return std::strcmp(name, property) == 0; });
  // The array belongs to the caller but its strings belong to the variant, so only the array is
  // freed.
  g_free(names);
  return found;
}

}  // namespace

Result<VariantPtr> MprisSession::PlayerProperty(const char* name) {
  auto reply = bus_->Call(bus_name_, kPlayerPath, kPropertiesInterface, "Get",
                          g_variant_new("(ss)", kPlayerInterface, name), G_VARIANT_TYPE("(v)"));
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return VariantPtr(value);
}

// Always asks the player, then records the result and the time of the read for RecentMetadata. The
// bus call runs before mutex_ is taken.
Result<Metadata> MprisSession::ReadMetadata() {
  const auto value = PlayerProperty("Metadata");
  if (!value) return std::unexpected(value.error());
  Metadata read = ParseMetadata(value->get());
  std::lock_guard lock(mutex_);
  last_metadata_ = read;
  last_read_ = std::chrono::steady_clock::now();
  return read;
}

// A read at t is reused when asked at t+30 ms, while at t+60 ms, or with nothing cached, it reads
// anew. The lock is released before ReadMetadata, which takes it itself.
Result<Metadata> MprisSession::RecentMetadata() {
  {
    std::lock_guard lock(mutex_);
    if (last_metadata_ && std::chrono::steady_clock::now() - last_read_ < kMetadataReuse) return *last_metadata_;
  }
  return ReadMetadata();
}

Result<std::string> MprisSession::SourceAppUserModelId() { return AppIdFromBusName(bus_name_); }

Result<std::optional<MediaProperties>> MprisSession::TryGetMediaProperties() {
  const auto read = ReadMetadata();
  if (!read) return std::unexpected(read.error());
  std::shared_ptr<Thumbnail> thumbnail;
  if (!read->art_url.empty()) thumbnail = std::make_shared<CoverThumbnail>(covers_, read->art_url);
  return MediaProperties{read->title, read->artist, std::move(thumbnail)};
}

Result<Timeline> MprisSession::TimelineProperties() {
  const auto read = RecentMetadata();
  if (!read) return std::unexpected(read.error());
  // Position starts as an error, so a Position that is not an int64 stays unset while the length
  // is still reported.
  Timeline timeline{FromMicroseconds(read->length_us), std::unexpected(SourceError{"no position"})};
  const auto position = PlayerProperty("Position");
  if (!position) {
    timeline.position = std::unexpected(position.error());
  } else if (g_variant_is_of_type(position->get(), G_VARIANT_TYPE_INT64)) {
    timeline.position = FromMicroseconds(g_variant_get_int64(position->get()));
  }
  return timeline;
}

Result<PlaybackStatus> MprisSession::GetPlaybackStatus() {
  const auto value = PlayerProperty("PlaybackStatus");
  if (!value) return std::unexpected(value.error());
  if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_STRING)) return std::unexpected(SourceError{"bad status"});
  const std::string_view status = g_variant_get_string(value->get(), nullptr);
  if (status == "Playing") return PlaybackStatus::Playing;
  if (status == "Paused") return PlaybackStatus::Paused;
  if (status == "Stopped") return PlaybackStatus::Stopped;
  return PlaybackStatus::Closed;
}

// Calls GetNameOwner and caches the unique name under mutex_. An empty owner_ means it is not
// resolved yet, so a failed call is retried next time.
Result<std::string> MprisSession::Owner() {
  std::lock_guard lock(mutex_);
  if (!owner_.empty()) return owner_;
  auto reply = bus_->Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                          g_variant_new("(s)", bus_name_.c_str()), G_VARIANT_TYPE("(s)"));
  if (!reply) return std::unexpected(reply.error());
  const gchar* unique = nullptr;
  // "&s" borrows the string from the reply, so it is copied into owner_ before reply is destroyed.
  g_variant_get(reply->get(), "(&s)", &unique);
  owner_ = unique;
  return owner_;
}

Result<EventToken> MprisSession::AddHandler(SessionEvent event, ChangeHandler handler) {
  const auto sender = Owner();
  if (!sender) return std::unexpected(sender.error());
  // Timeline changes come only from Seeked, whose arguments are ignored.
  if (event == SessionEvent::TimelinePropertiesChanged) {
    return bus_->Subscribe({*sender, kPlayerInterface, "Seeked", kPlayerPath, {}},
                           [handler = std::move(handler)](GVariant*) { handler(); });
  }
  const char* property = event == SessionEvent::MediaPropertiesChanged ? "Metadata" : "PlaybackStatus";
  return bus_->Subscribe({*sender, kPropertiesInterface, "PropertiesChanged", kPlayerPath, kPlayerInterface},
                         [property, handler = std::move(handler)](GVariant* parameters) {
                           if (NamesProperty(parameters, property)) handler();
                         });
}

// Token 0 is never passed to the bus, and the event kind is not needed to unsubscribe.
void MprisSession::RemoveHandler(SessionEvent, EventToken token) noexcept {
  if (token != 0) bus_->Unsubscribe(token);
}

}  // namespace cantabel::mpris
