// A fake MPRIS media player for tests: it owns org.mpris.MediaPlayer2.<NAME> on the session bus and serves
// the Player interface (Metadata, PlaybackStatus, Position, Seeked) from state set by commands.
//
// Usage: mpris_player NAME
// It prints "ready" once the name is owned. Then one command per line on standard input; each is answered
// with "ok <monotonic nanoseconds>" on standard output once done (the time at which its signal was sent):
//   title TEXT       xesam:title (emits PropertiesChanged with Metadata)
//   artist TEXT      xesam:artist as a one-element list (emits)
//   art URL          mpris:artUrl (emits); "art" alone removes it
//   length US        mpris:length in microseconds (emits)
//   status STATUS    PlaybackStatus: Playing, Paused or Stopped (emits PropertiesChanged)
//   position US      Position in microseconds (no signal, as players do)
//   seek US          Position, then the Seeked signal
//   no-metadata      Metadata is no longer served (Get fails); "metadata" serves it again
//   no-position      Position is no longer served (Get fails)
//   also NAME        owns org.mpris.MediaPlayer2.<NAME> too, on a second connection of this process that
//                    serves the same player and sends the same signals (as VLC does)
//   quit             releases the name and exits (end of input does the same)
// The title, artist and art are cleared by the same command with no text ("title" alone gives no title).
//
// Usage: mpris_player --playlist FILE NAME
// The playlist mode (playlist_player.hpp): it plays the tracks of FILE by itself and obeys the MPRIS
// methods; it reads no commands.

#include <gio/gio.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "playlist_player.hpp"

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <property name="Identity" type="s" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Position" type="x" access="read"/>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
  </interface>
</node>)";

struct Player {
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  GMainLoop* loop = nullptr;
  std::string title, artist, art;
  gint64 length = 0, position = 0;
  std::string status = "Stopped";
  bool metadata = true, has_position = true;
  std::vector<GDBusConnection*> also;  // the connections of "also", each owning one more name
};

Player g_player;

GVariant* metadata_value() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path("/org/mpris/track/1"));
  if (!g_player.title.empty())
    g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(g_player.title.c_str()));
  if (!g_player.artist.empty()) {
    const gchar* artists[] = {g_player.artist.c_str(), nullptr};
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
  }
  if (!g_player.art.empty())
    g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(g_player.art.c_str()));
  if (g_player.length > 0)
    g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(g_player.length));
  return g_variant_builder_end(&builder);
}

GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                       GError** error, gpointer) {
  const std::string property = name;
  if (std::string(interface) != kPlayerInterface) return g_variant_new_string("Fake Player");
  if (property == "Metadata" && g_player.metadata) return metadata_value();
  if (property == "PlaybackStatus") return g_variant_new_string(g_player.status.c_str());
  if (property == "Position" && g_player.has_position) return g_variant_new_int64(g_player.position);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "%s is not served", name);
  return nullptr;
}

void emit_signal(const char* interface, const char* member, GVariant* parameters) {
  g_variant_ref_sink(parameters);
  g_dbus_connection_emit_signal(g_player.connection, nullptr, kPath, interface, member, parameters, nullptr);
  for (GDBusConnection* connection : g_player.also) {
    g_dbus_connection_emit_signal(connection, nullptr, kPath, interface, member, parameters, nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }
  g_variant_unref(parameters);
}

void emit_changed(const char* property, GVariant* value) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&changed, "{sv}", property, value);
  emit_signal("org.freedesktop.DBus.Properties", "PropertiesChanged",
              g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr));
}

void serve_player(GDBusConnection* connection) {
  static const GDBusInterfaceVTable vtable = {nullptr, get_property, nullptr, {}};
  for (int i = 0; g_player.node->interfaces[i]; ++i) {
    g_dbus_connection_register_object(connection, kPath, g_player.node->interfaces[i], &vtable, nullptr, nullptr,
                                      nullptr);
  }
}

// A connection of its own (not the shared one), serving the player and owning `name` once it returns true.
bool own_on_new_connection(const std::string& name) {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusConnection* connection =
      address ? g_dbus_connection_new_for_address_sync(
                    address,
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, nullptr)
              : nullptr;
  g_free(address);
  if (!connection) return false;
  serve_player(connection);
  g_player.also.push_back(connection);
  constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1;
  GVariant* reply =
      g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  guint32 result = 0;
  if (reply) g_variant_get(reply, "(u)", &result);
  if (reply) g_variant_unref(reply);
  return result == kPrimaryOwner;
}

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool run_command(const std::string& line) {
  const auto space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  if (command == "quit") return false;
  if (command == "title") g_player.title = argument;
  if (command == "artist") g_player.artist = argument;
  if (command == "art") g_player.art = argument;
  if (command == "length") g_player.length = std::atoll(argument.c_str());
  if (command == "position" || command == "seek") g_player.position = std::atoll(argument.c_str());
  if (command == "status") g_player.status = argument;
  if (command == "no-metadata") g_player.metadata = false;
  if (command == "metadata") g_player.metadata = true;
  if (command == "no-position") g_player.has_position = false;
  if (command == "also" && !own_on_new_connection(std::string("org.mpris.MediaPlayer2.") + argument)) {
    std::fprintf(stderr, "mpris_player: cannot own %s\n", argument.c_str());
    std::exit(1);
  }

  if (command == "title" || command == "artist" || command == "art" || command == "length") {
    emit_changed("Metadata", metadata_value());
  } else if (command == "status") {
    emit_changed("PlaybackStatus", g_variant_new_string(g_player.status.c_str()));
  } else if (command == "seek") {
    emit_signal(kPlayerInterface, "Seeked", g_variant_new("(x)", g_player.position));
  }
  g_dbus_connection_flush_sync(g_player.connection, nullptr, nullptr);
  std::printf("ok %lld\n", monotonic_ns());
  std::fflush(stdout);
  return true;
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* raw = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr);
  if (status != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(g_player.loop);
    return G_SOURCE_REMOVE;
  }
  std::string line(raw, length);
  g_free(raw);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!run_command(line)) {
    g_main_loop_quit(g_player.loop);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer) {
  std::fprintf(stderr, "mpris_player: cannot own %s\n", name);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--playlist") {
    auto tracks = sablo::fakes::read_playlist(argv[2]);
    if (!tracks) {
      std::fprintf(stderr, "mpris_player: %s\n", tracks.error().c_str());
      return 2;
    }
    return sablo::fakes::run_playlist_player(argv[3], std::move(*tracks));
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: mpris_player NAME\n");
    return 2;
  }
  GError* error = nullptr;
  g_player.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!g_player.connection) {
    std::fprintf(stderr, "mpris_player: %s\n", error->message);
    return 1;
  }
  g_player.node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  serve_player(g_player.connection);
  const std::string name = std::string("org.mpris.MediaPlayer2.") + argv[1];
  g_bus_own_name_on_connection(g_player.connection, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired,
                               on_name_lost, nullptr, nullptr);
  g_player.loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, nullptr);
  g_main_loop_run(g_player.loop);
  g_dbus_connection_flush_sync(g_player.connection, nullptr, nullptr);
  g_io_channel_unref(input);
  g_main_loop_unref(g_player.loop);
  for (GDBusConnection* connection : g_player.also) g_object_unref(connection);
  g_dbus_node_info_unref(g_player.node);
  g_object_unref(g_player.connection);
  return 0;
}
