// The fake player's playlist mode: the playing state, its timer and the MPRIS objects that show and steer it.
#include "playlist_player.hpp"

#include <gio/gio.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/handles.hpp"

namespace sablo::fakes {

namespace {

// All three object registrations and every PropertiesChanged use this one path.
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr std::string_view kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// run_playlist_player registers every interface listed here. GDBus rejects calls and property
// reads the XML does not declare before the handlers below are reached.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <property name="Identity" type="s" access="read"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Play"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Next"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
  </interface>
</node>)";

// Position is offset_us_ plus the monotonic time since started_at_us_ while playing. The end timer
// moves to the next track when that sum reaches the track's length.
class PlaylistPlayer {
 public:
  // Starts playing track 0 at once. The tracks must not be empty, since track() indexes them and
  // next() takes a remainder by their count.
  PlaylistPlayer(GDBusConnection* bus, std::vector<Track> tracks) : bus_(bus), tracks_(std::move(tracks)) {
    started_at_us_ = g_get_monotonic_time();
    schedule_end();
  }
  PlaylistPlayer(const PlaylistPlayer&) = delete;
  PlaylistPlayer& operator=(const PlaylistPlayer&) = delete;
  ~PlaylistPlayer() { cancel_end(); }

  void play() {
    if (playing_) return;
    playing_ = true;
    started_at_us_ = g_get_monotonic_time();
    // The timer is scheduled for the remaining time: offset_us_ keeps what was played before the
    // pause.
    schedule_end();
    status_changed();
  }

  void pause() {
    if (!playing_) return;
    // The position is frozen before playing_ is cleared, because position_us only adds the time
    // since started_at_us_ while playing_ is true.
    offset_us_ = position_us();
    playing_ = false;
    cancel_end();
    status_changed();
  }

  void next() {
    // The index wraps around. With 3 tracks, index 2 goes to 0.
    current_ = (current_ + 1) % tracks_.size();
    offset_us_ = 0;
    started_at_us_ = g_get_monotonic_time();
    // When paused, the new track waits at 0 with no timer; play() schedules it later.
    if (playing_) schedule_end();
    changed("Metadata", metadata());
  }

  [[nodiscard]] bool playing() const { return playing_; }

  [[nodiscard]] gint64 position_us() const {
    const gint64 played = playing_ ? g_get_monotonic_time() - started_at_us_ : 0;
    // Capped at the length, so a timer that fires late never shows a position past the end.
    // Example: offset 5 s, 3 s played, length 7 s gives 7 s.
    return std::min(offset_us_ + played, track().length_us);
  }

  [[nodiscard]] GVariant* metadata() const {
    const Track& playing = track();
    // The track id counts from 1: index 0 gives .../Track/1.
    const std::string id = "/org/mpris/MediaPlayer2/Track/" + std::to_string(current_ + 1);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(id.c_str()));
    g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(playing.length_us));
    g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(playing.title.c_str()));
    const gchar* artists[] = {playing.artist.c_str(), nullptr};
    // The array is null-terminated, and its length of 1 is given explicitly.
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    if (!playing.art_url.empty())
      g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(playing.art_url.c_str()));
    return g_variant_builder_end(&builder);
  }

 private:
  [[nodiscard]] const Track& track() const { return tracks_[current_]; }

  void status_changed() { changed("PlaybackStatus", g_variant_new_string(playing_ ? "Playing" : "Paused")); }

  void changed(const char* property, GVariant* value) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", property, value);
    // A null destination broadcasts the signal. The invalidated-properties list is empty.
    g_dbus_connection_emit_signal(bus_, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", kPlayerInterface.data(), &properties, nullptr), nullptr);
  }

  // The timer that moves on when the playing track ends.
  void schedule_end() {
    // The old timer is cancelled first, so at most one end timer is ever pending.
    cancel_end();
    // Rounds up to whole milliseconds so the timer never fires before the end. Example: 1500 us
    // left gives 2 ms. At least 1 ms is used.
    const gint64 left_ms = (track().length_us - position_us() + 999) / 1000;
    end_timer_ = g_timeout_add(static_cast<guint>(std::max<gint64>(left_ms, 1)), on_track_end, this);
  }

  void cancel_end() {
    if (end_timer_ != 0) g_source_remove(end_timer_);
    end_timer_ = 0;
  }

  static gboolean on_track_end(gpointer data) {
    auto* self = static_cast<PlaylistPlayer*>(data);
    // The id is cleared before next(): its schedule_end calls cancel_end, which would otherwise
    // remove this source while it is dispatching.
    self->end_timer_ = 0;
    self->next();
    return G_SOURCE_REMOVE;
  }

  GDBusConnection* bus_;
  std::vector<Track> tracks_;
  std::size_t current_ = 0;
  bool playing_ = true;
  // The position when the track last started or paused, and when playing last began (monotonic).
  gint64 offset_us_ = 0;
  gint64 started_at_us_ = 0;
  guint end_timer_ = 0;
};

GVariant* no_names() { return g_variant_new_strv(nullptr, 0); }

// Comparing a string_view compares contents. CanQuit, CanRaise and HasTrackList of the root
// interface all answer false.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                       GError** error, gpointer data) {
  const auto& player = *static_cast<const PlaylistPlayer*>(data);
  const std::string_view property = name;
  if (interface != kPlayerInterface) {
    if (property == "Identity") return g_variant_new_string("Sablo World Player");
    if (property == "SupportedUriSchemes" || property == "SupportedMimeTypes") return no_names();
    return g_variant_new_boolean(FALSE);
  }
  if (property == "Metadata") return player.metadata();
  if (property == "PlaybackStatus") return g_variant_new_string(player.playing() ? "Playing" : "Paused");
  if (property == "Position") return g_variant_new_int64(player.position_us());
  // Covers Rate, MinimumRate and MaximumRate.
  if (property.ends_with("Rate")) return g_variant_new_double(1.0);
  if (property == "CanGoPrevious" || property == "CanSeek") return g_variant_new_boolean(FALSE);
  // The false Can* properties are checked first. The rest (CanControl, CanPlay, CanPause,
  // CanGoNext) answer true.
  if (property.starts_with("Can")) return g_variant_new_boolean(TRUE);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s is not served", name);
  return nullptr;
}

void call_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto& player = *static_cast<PlaylistPlayer*>(data);
  const std::string_view name = method;
  if (name == "Play") player.play();
  if (name == "Pause") player.pause();
  if (name == "PlayPause") player.playing() ? player.pause() : player.play();
  if (name == "Next") player.next();
  // Every call gets an empty reply, whatever the method did.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer) {
  // Printed only once the name is owned, so a test that waits for this line can reach the player.
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer) {
  std::fprintf(stderr, "mpris_player: cannot own %s\n", name);
  // With DO_NOT_QUEUE, a name someone else holds ends up here instead of waiting in a queue.
  std::exit(1);
}

gboolean on_stop_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_playlist_player(const std::string& name, std::vector<Track> tracks) {
  GError* raw_error = nullptr;
  const base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  const base::GErrorPtr error(raw_error);
  if (!bus) {
    std::fprintf(stderr, "mpris_player: %s\n", error->message);
    return 1;
  }
  const base::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  const base::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  // The player outlives the loop and is the user data of every registered interface.
  PlaylistPlayer player(bus.get(), std::move(tracks));
  static const GDBusInterfaceVTable vtable = {call_method, get_property, nullptr, {}};
  std::vector<guint> objects;
  // The interfaces array is null-terminated.
  for (int i = 0; node->interfaces[i]; ++i) {
    objects.push_back(
        g_dbus_connection_register_object(bus.get(), kPath, node->interfaces[i], &vtable, &player, nullptr, nullptr));
  }
  const std::string bus_name = "org.mpris.MediaPlayer2." + name;
  const guint owner = g_bus_own_name_on_connection(bus.get(), bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                   on_name_acquired, on_name_lost, nullptr, nullptr);
  // Ended by the world or a person: release the name on the way out.
  g_unix_signal_add(SIGTERM, on_stop_signal, loop.get());
  g_unix_signal_add(SIGINT, on_stop_signal, loop.get());
  g_main_loop_run(loop.get());
  g_bus_unown_name(owner);
  for (const guint object : objects) g_dbus_connection_unregister_object(bus.get(), object);
  // Flushing sends the release and any pending signals before the process exits.
  g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  return 0;
}

}  // namespace sablo::fakes
