#pragma once
// The fake MPRIS player's objects on the bus: org.mpris.MediaPlayer2 and its Player interface, served from
// one state that a driver sets (line commands, or the playlist clock) and announced by the signals players
// send. Player methods go to the driver.

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/handles.hpp"

namespace sablo::fakes {

struct PlayerState {
  std::string track_id = "/org/mpris/track/1";
  std::string title, artist, art_url;
  gint64 length_us = 0;
  std::string status = "Stopped";
  // Off, the property is no longer served (Get fails), as some players do.
  bool metadata_served = true, position_served = true;
};

class Player {
 public:
  // `position` gives the position when asked (players send no signal as it moves); `steer` takes the
  // Player methods (Play, Pause, PlayPause, Next).
  Player(GDBusConnection* bus, std::string identity, std::function<gint64()> position,
         std::function<void(std::string_view method)> steer);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  PlayerState state;

  // PropertiesChanged for Metadata or PlaybackStatus, and Seeked, on every connection of the player.
  void metadata_changed();
  void status_changed();
  void seeked();

  // Owns org.mpris.MediaPlayer2.<name> too, on a connection of its own that serves the same player and
  // sends the same signals (as VLC does); false when the name cannot be had.
  bool also_own(const std::string& name);

  // Sends what is queued on every connection.
  void flush();

 private:
  struct Connection {
    GDBusConnection* bus;
    std::vector<guint> objects;
  };

  void serve(GDBusConnection* bus);
  void emit(const char* interface, const char* member, GVariant* parameters);
  void changed(const char* property, GVariant* value);
  [[nodiscard]] GVariant* metadata() const;

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                                GError** error, gpointer data);
  static void call_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                          GDBusMethodInvocation* invocation, gpointer data);

  const std::string identity_;
  const std::function<gint64()> position_;
  const std::function<void(std::string_view)> steer_;
  base::GDBusNodeInfoPtr node_;
  std::vector<Connection> connections_;  // the first is the shared one the player was made on
  std::vector<base::GObjectPtr<GDBusConnection>> also_;
};

}  // namespace sablo::fakes
