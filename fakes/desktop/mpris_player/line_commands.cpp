/*
 * Drives a Player from lines on standard input, read by a GLib IO watch on fd 0 in the caller's
 * main loop. Each line is split into a command word and the rest, which set the player's state or
 * position_us_; the player reads position_us_ back through its position callback. The matching
 * signal is then sent and every connection flushed, and the reply carries the monotonic time taken
 * after that flush. A failed read, end of input or quit ends the loop.
 */
#include "line_commands.hpp"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace sablo::fakes {

namespace {

// CLOCK_MONOTONIC in nanoseconds; for example, 2 s and 5 ns give 2000000005.
long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// player_ follows position_us_ in member order, so the position it reads is already initialised.
// Its steer callback drops every method, so only commands change the state.
LineCommands::LineCommands(GDBusConnection* bus, GMainLoop* loop)
    : loop_(loop),
      player_(
          bus, "Fake Player", [this] { return position_us_; }, [](std::string_view) {}),
      input_(g_io_channel_unix_new(0)),
      watch_(g_io_add_watch(input_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, this)) {}

// The watch is removed before the channel is released, so on_input is no longer called for it.
LineCommands::~LineCommands() {
  g_source_remove(watch_);
  g_io_channel_unref(input_);
}

bool LineCommands::run(const std::string& line) {
  const auto space = line.find(' ');
  const std::string command = line.substr(0, space);
  // With no space the argument is empty, so "art" alone clears the art URL, and "length" or
  // "position" alone set 0 through atoll.
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  PlayerState& state = player_.state;
  if (command == "quit") return false;
  if (command == "title") state.title = argument;
  if (command == "artist") state.artist = argument;
  if (command == "art") state.art_url = argument;
  if (command == "length") state.length_us = std::atoll(argument.c_str());
  if (command == "position" || command == "seek") position_us_ = std::atoll(argument.c_str());
  if (command == "status") state.status = argument;
  if (command == "no-metadata") state.metadata_served = false;
  if (command == "metadata") state.metadata_served = true;
  if (command == "no-position") state.position_served = false;
  // A failed also ends the process with status 1 instead of sending a reply.
  if (command == "also" && !player_.also_own("org.mpris.MediaPlayer2." + argument)) {
    std::fprintf(stderr, "mpris_player: cannot own %s\n", argument.c_str());
    std::exit(1);
  }

  // Only these commands send a signal. position, the served flags and unknown words send none but
  // still get a reply.
  if (command == "title" || command == "artist" || command == "art" || command == "length") {
    player_.metadata_changed();
  } else if (command == "status") {
    player_.status_changed();
  } else if (command == "seek") {
    player_.seeked();
  }
  // Flushing before the time is taken means the reported time falls after the signal was written
  // to the bus.
  player_.flush();
  std::printf("ok %lld\n", monotonic_ns());
  std::fflush(stdout);
  return true;
}

gboolean LineCommands::on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& self = *static_cast<LineCommands*>(data);
  gchar* raw = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(self.loop_);
    return G_SOURCE_CONTINUE;
  }
  // Trailing \n and \r are stripped next, so "title x\r\n" sets the title "x".
  std::string line(raw, length);
  g_free(raw);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!self.run(line)) g_main_loop_quit(self.loop_);
  return G_SOURCE_CONTINUE;
}

}  // namespace sablo::fakes
