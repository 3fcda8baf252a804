#include "media/mpris/mpris_session.hpp"

#include <algorithm>
#include <cstring>

namespace cantabel::mpris {
namespace {

constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr auto kMetadataReuse = std::chrono::milliseconds(50);

class CoverStream final : public ThumbnailStream {
 public:
  explicit CoverStream(CoverBytes cover) : cover_(std::move(cover)) {}
  Result<std::uint64_t> size() override { return cover_.size; }
  Result<std::vector<std::byte>> read(std::uint32_t count) override {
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
  Result<std::unique_ptr<ThumbnailStream>> open() override {
    auto cover = covers_->load(url_);
    if (!cover) return std::unique_ptr<ThumbnailStream>();
    return std::make_unique<CoverStream>(std::move(*cover));
  }
  std::string identity() override { return CoverLoader::identity(url_); }

 private:
  std::shared_ptr<CoverLoader> covers_;
  std::string url_;
};

TimeSpan from_microseconds(std::int64_t microseconds) {
  return std::chrono::duration_cast<TimeSpan>(std::chrono::microseconds(microseconds));
}

// Whether a PropertiesChanged of the player interface names `property` as changed or invalidated.
bool names_property(GVariant* parameters, const char* property) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return false;
  const VariantPtr changed(g_variant_get_child_value(parameters, 1));
  const VariantPtr value(g_variant_lookup_value(changed.get(), property, nullptr));
  if (value) return true;
  const VariantPtr invalidated(g_variant_get_child_value(parameters, 2));
  gsize count = 0;
  const gchar** names = g_variant_get_strv(invalidated.get(), &count);
  const bool found =
      std::any_of(names, names + count, [&](const gchar* name) { return std::strcmp(name, property) == 0; });
  g_free(names);
  return found;
}

}  // namespace

Result<VariantPtr> MprisSession::player_property(const char* name) {
  auto reply = bus_->call(bus_name_, kPlayerPath, kPropertiesInterface, "Get",
                          g_variant_new("(ss)", kPlayerInterface, name), G_VARIANT_TYPE("(v)"));
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return VariantPtr(value);
}

Result<Metadata> MprisSession::metadata() {
  const auto value = player_property("Metadata");
  if (!value) return std::unexpected(value.error());
  Metadata read = ParseMetadata(value->get());
  std::lock_guard lock(mutex_);
  last_metadata_ = read;
  last_read_ = std::chrono::steady_clock::now();
  return read;
}

Result<Metadata> MprisSession::recent_metadata() {
  {
    std::lock_guard lock(mutex_);
    if (last_metadata_ && std::chrono::steady_clock::now() - last_read_ < kMetadataReuse) return *last_metadata_;
  }
  return metadata();
}

Result<std::string> MprisSession::source_app_user_model_id() { return AppIdFromBusName(bus_name_); }

Result<std::optional<MediaProperties>> MprisSession::try_get_media_properties() {
  const auto read = metadata();
  if (!read) return std::unexpected(read.error());
  std::shared_ptr<Thumbnail> thumbnail;
  if (!read->art_url.empty()) thumbnail = std::make_shared<CoverThumbnail>(covers_, read->art_url);
  return MediaProperties{read->title, read->artist, std::move(thumbnail)};
}

Result<Timeline> MprisSession::timeline_properties() {
  const auto read = recent_metadata();
  if (!read) return std::unexpected(read.error());
  Timeline timeline{from_microseconds(read->length_us), std::unexpected(SourceError{"no position"})};
  const auto position = player_property("Position");
  if (!position) {
    timeline.position = std::unexpected(position.error());
  } else if (g_variant_is_of_type(position->get(), G_VARIANT_TYPE_INT64)) {
    timeline.position = from_microseconds(g_variant_get_int64(position->get()));
  }
  return timeline;
}

Result<PlaybackStatus> MprisSession::playback_status() {
  const auto value = player_property("PlaybackStatus");
  if (!value) return std::unexpected(value.error());
  if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_STRING)) return std::unexpected(SourceError{"bad status"});
  const std::string_view status = g_variant_get_string(value->get(), nullptr);
  if (status == "Playing") return PlaybackStatus::Playing;
  if (status == "Paused") return PlaybackStatus::Paused;
  if (status == "Stopped") return PlaybackStatus::Stopped;
  return PlaybackStatus::Closed;
}

Result<std::string> MprisSession::owner() {
  std::lock_guard lock(mutex_);
  if (!owner_.empty()) return owner_;
  auto reply = bus_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                          g_variant_new("(s)", bus_name_.c_str()), G_VARIANT_TYPE("(s)"));
  if (!reply) return std::unexpected(reply.error());
  const gchar* unique = nullptr;
  g_variant_get(reply->get(), "(&s)", &unique);
  owner_ = unique;
  return owner_;
}

Result<EventToken> MprisSession::add_handler(SessionEvent event, ChangeHandler handler) {
  const auto sender = owner();
  if (!sender) return std::unexpected(sender.error());
  if (event == SessionEvent::TimelinePropertiesChanged) {
    return bus_->subscribe({*sender, kPlayerInterface, "Seeked", kPlayerPath, {}},
                           [handler = std::move(handler)](GVariant*) { handler(); });
  }
  const char* property = event == SessionEvent::MediaPropertiesChanged ? "Metadata" : "PlaybackStatus";
  return bus_->subscribe({*sender, kPropertiesInterface, "PropertiesChanged", kPlayerPath, kPlayerInterface},
                         [property, handler = std::move(handler)](GVariant* parameters) {
                           if (names_property(parameters, property)) handler();
                         });
}

void MprisSession::remove_handler(SessionEvent, EventToken token) noexcept {
  if (token != 0) bus_->unsubscribe(token);
}

}  // namespace cantabel::mpris
