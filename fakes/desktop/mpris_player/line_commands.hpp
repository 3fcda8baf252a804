#pragma once
// The fake player driven by commands on its standard input, one a line (listed in main.cpp); each is
// answered with "ok <monotonic nanoseconds>" once done, the time at which its signal was sent. End of input,
// or "quit", ends the main loop.

#include <gio/gio.h>

#include <string>

#include "player.hpp"

namespace sablo::fakes {

class LineCommands {
 public:
  LineCommands(GDBusConnection* bus, GMainLoop* loop);
  ~LineCommands();
  LineCommands(const LineCommands&) = delete;
  LineCommands& operator=(const LineCommands&) = delete;

 private:
  // False for "quit".
  bool run(const std::string& line);
  static gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data);

  GMainLoop* loop_;
  gint64 position_us_ = 0;
  Player player_;
  GIOChannel* input_;
  guint watch_;
};

}  // namespace sablo::fakes
