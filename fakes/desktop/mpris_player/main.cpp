// A fake MPRIS media player for tests and the local world: it owns org.mpris.MediaPlayer2.<NAME> on the
// session bus and serves the Player interface (player.hpp) from state that line commands or its playlist
// clock set. It prints "ready" once the name is owned, and releases it when its driver ends the main loop
// or a SIGTERM or SIGINT comes.
//
// Usage: mpris_player NAME
// One command per line on standard input; each is answered with "ok <monotonic nanoseconds>" on standard
// output once done (the time at which its signal was sent):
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
// The playlist clock (playlist_clock.hpp): it plays the tracks of FILE by itself and obeys the MPRIS
// methods; it reads no commands.

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "base/handles.hpp"
#include "line_commands.hpp"
#include "playlist_clock.hpp"

namespace {

void on_name_acquired(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer) {
  std::fprintf(stderr, "mpris_player: cannot own %s\n", name);
  std::exit(1);
}

gboolean on_stop_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool playlist = argc == 4 && std::string(argv[1]) == "--playlist";
  if (!playlist && argc != 2) {
    std::fprintf(stderr, "usage: mpris_player NAME | mpris_player --playlist FILE NAME\n");
    return 2;
  }
  std::vector<sablo::fakes::Track> tracks;
  if (playlist) {
    auto read = sablo::fakes::read_playlist(argv[2]);
    if (!read) {
      std::fprintf(stderr, "mpris_player: %s\n", read.error().c_str());
      return 2;
    }
    tracks = std::move(*read);
  }
  GError* raw_error = nullptr;
  const base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  const base::GErrorPtr error(raw_error);
  if (!bus) {
    std::fprintf(stderr, "mpris_player: %s\n", error->message);
    return 1;
  }
  const base::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  {
    std::variant<std::monostate, sablo::fakes::LineCommands, sablo::fakes::PlaylistClock> driver;
    if (playlist) {
      driver.emplace<sablo::fakes::PlaylistClock>(bus.get(), std::move(tracks));
    } else {
      driver.emplace<sablo::fakes::LineCommands>(bus.get(), loop.get());
    }
    const std::string name = std::string("org.mpris.MediaPlayer2.") + argv[playlist ? 3 : 1];
    const guint owner = g_bus_own_name_on_connection(bus.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                     on_name_acquired, on_name_lost, nullptr, nullptr);
    g_unix_signal_add(SIGTERM, on_stop_signal, loop.get());
    g_unix_signal_add(SIGINT, on_stop_signal, loop.get());
    g_main_loop_run(loop.get());
    g_bus_unown_name(owner);
  }
  g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  return 0;
}
