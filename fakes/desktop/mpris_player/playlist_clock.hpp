#pragma once
// The fake player driven by its playlist clock: a player a person can watch and steer, as the local world
// runs it. It plays the tracks one after another and from the first again (a GLib timer moves on at each
// track's end), gives the position from the monotonic clock and obeys Play, Pause, PlayPause and Next.

#include <gio/gio.h>

#include <string_view>
#include <vector>

#include "player.hpp"
#include "playlist.hpp"

namespace sablo::fakes {

class PlaylistClock {
 public:
  PlaylistClock(GDBusConnection* bus, std::vector<Track> tracks);
  ~PlaylistClock();
  PlaylistClock(const PlaylistClock&) = delete;
  PlaylistClock& operator=(const PlaylistClock&) = delete;

 private:
  void steer(std::string_view method);
  void play();
  void pause();
  void next();
  void show_track();
  [[nodiscard]] gint64 position_us() const;
  [[nodiscard]] const Track& track() const { return tracks_[current_]; }

  // The timer that moves on when the playing track ends.
  void schedule_end();
  void cancel_end();
  static gboolean on_track_end(gpointer data);

  std::vector<Track> tracks_;
  std::size_t current_ = 0;
  bool playing_ = true;
  // The position when the track last started or paused, and when playing last began (monotonic).
  gint64 offset_us_ = 0;
  gint64 started_at_us_ = 0;
  guint end_timer_ = 0;
  Player player_;
};

}  // namespace sablo::fakes
