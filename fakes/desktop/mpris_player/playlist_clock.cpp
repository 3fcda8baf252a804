/*
 * Plays the tracks on its own. While playing, the position is offset_us_ plus the time since
 * started_at_us_, and a one-shot GLib timeout set for the time left moves to the next track. Play,
 * Pause, PlayPause and Next arrive through the Player's steer callback. Each one updates the state
 * and announces it. It starts Playing on track 1.
 */
#include "playlist_clock.hpp"

#include <algorithm>
#include <string>

namespace sablo::fakes {

PlaylistClock::PlaylistClock(GDBusConnection* bus, std::vector<Track> tracks)
    : tracks_(std::move(tracks)),
      started_at_us_(g_get_monotonic_time()),
      player_(
          bus, "Sablo World Player", [this] { return position_us(); },
          [this](std::string_view method) { steer(method); }) {
  // The initial Playing state and first track are set without sending any signal.
  player_.state.status = "Playing";
  show_track();
  schedule_end();
}

PlaylistClock::~PlaylistClock() { cancel_end(); }

void PlaylistClock::steer(std::string_view method) {
  if (method == "Play") play();
  if (method == "Pause") pause();
  if (method == "PlayPause") playing_ ? pause() : play();
  if (method == "Next") next();
}

void PlaylistClock::play() {
  if (playing_) return;
  playing_ = true;
  // Restarting the clock keeps offset_us_, so playing after a pause resumes where the pause left
  // off.
  started_at_us_ = g_get_monotonic_time();
  schedule_end();
  player_.state.status = "Playing";
  player_.status_changed();
}

void PlaylistClock::pause() {
  if (!playing_) return;
  // The position is frozen into offset_us_ before playing_ is cleared, because position_us()
  // counts elapsed time only while playing.
  offset_us_ = position_us();
  playing_ = false;
  cancel_end();
  player_.state.status = "Paused";
  player_.status_changed();
}

void PlaylistClock::next() {
  // Wraps to the first track after the last one; for example, with 3 tracks, index 2 goes to 0.
  current_ = (current_ + 1) % tracks_.size();
  offset_us_ = 0;
  started_at_us_ = g_get_monotonic_time();
  // When paused, the new track waits at 0 with no timer until play schedules one.
  if (playing_) schedule_end();
  show_track();
  player_.metadata_changed();
}

void PlaylistClock::show_track() {
  PlayerState& state = player_.state;
  state.track_id = "/org/mpris/MediaPlayer2/Track/" + std::to_string(current_ + 1);
  state.title = track().title;
  state.artist = track().artist;
  state.art_url = track().art_url;
  state.length_us = track().length_us;
}

gint64 PlaylistClock::position_us() const {
  const gint64 played = playing_ ? g_get_monotonic_time() - started_at_us_ : 0;
  // The position is capped at the track's length, so a late timer never shows a position past the
  // end.
  return std::min(offset_us_ + played, track().length_us);
}

void PlaylistClock::schedule_end() {
  cancel_end();
  // Rounds up to whole milliseconds: 1500 µs left gives 2 ms. At least 1 ms is waited, even at the
  // end.
  const gint64 left_ms = (track().length_us - position_us() + 999) / 1000;
  end_timer_ = g_timeout_add(static_cast<guint>(std::max<gint64>(left_ms, 1)), on_track_end, this);
}

void PlaylistClock::cancel_end() {
  if (end_timer_ != 0) g_source_remove(end_timer_);
  end_timer_ = 0;
}

gboolean PlaylistClock::on_track_end(gpointer data) {
  auto* self = static_cast<PlaylistClock*>(data);
  // Cleared before next(), so the cancel_end inside schedule_end does not remove the source that
  // is currently running.
  self->end_timer_ = 0;
  self->next();
  return G_SOURCE_REMOVE;
}

}  // namespace sablo::fakes
