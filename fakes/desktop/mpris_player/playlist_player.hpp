#pragma once
// The fake player's playlist mode: a player a person can watch and steer, as the local world runs it.
// It owns org.mpris.MediaPlayer2.<name>, plays the tracks one after another and from the first again (a
// GLib timer moves on at each track's end), serves Metadata, PlaybackStatus and Position (from the
// monotonic clock) with the Can* properties that controllers read, and obeys Play, Pause, PlayPause and
// Next. It prints "ready" once the name is owned and runs until it is ended by a signal.

#include <string>
#include <vector>

#include "playlist.hpp"

namespace sablo::fakes {

// Runs the player's main loop; gives the process's exit status.
[[nodiscard]] int run_playlist_player(const std::string& name, std::vector<Track> tracks);

}  // namespace sablo::fakes
