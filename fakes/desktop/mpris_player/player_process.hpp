#pragma once
// Runs the fake MPRIS player (main.cpp beside this file) as a child process and drives it through its
// standard input.

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace cantabel::testing {

class PlayerProcess {
 public:
  // Starts the player for org.mpris.MediaPlayer2.<name> and waits until it owns the name.
  // `program` is the path of the built mpris_player.
  PlayerProcess(const std::string& program, const std::string& name);
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;
  ~PlayerProcess();

  // Runs one command; gives the player's monotonic time at which it was done, in nanoseconds.
  long long command(const std::string& line);
  // Quits the player and waits for its exit.
  void quit();

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

}  // namespace cantabel::testing
