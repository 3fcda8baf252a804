/*
 * Spawns the player with its standard input and output on pipes and speaks its line protocol: one
 * command out, one "ok <ns>" line back. Construction waits for "ready". quit closes both streams
 * and reaps the child, and resetting pid_ makes a later quit or the destructor do nothing.
 */
#include "player_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace cantabel::testing {
namespace {

// A line of 255 characters or more comes back in parts. End of stream throws.
std::string read_line(std::FILE* stream) {
  char buffer[256];
  if (!std::fgets(buffer, sizeof buffer, stream)) throw std::runtime_error("the player ended");
  std::string line(buffer);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace

PlayerProcess::PlayerProcess(const std::string& program_path, const std::string& name) {
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 copies on fds 0 and 1 do not
  // carry the flag, so the player keeps them.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::string program = program_path;
  std::vector<char*> argv = {program.data(), const_cast<char*>(name.c_str()), nullptr};
  const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The child's ends are closed first in either case, so the parent holds only its own ends and
  // sees end of file once the player exits.
  if (failed) throw std::runtime_error("cannot start the player");
  input_ = ::fdopen(to_child[1], "w");
  output_ = ::fdopen(from_child[0], "r");
  if (read_line(output_) != "ready") throw std::runtime_error("the player did not start");
}

PlayerProcess::~PlayerProcess() { quit(); }

long long PlayerProcess::command(const std::string& line) {
  std::fprintf(input_, "%s\n", line.c_str());
  std::fflush(input_);
  const std::string reply = read_line(output_);
  if (!reply.starts_with("ok ")) throw std::runtime_error("unexpected reply: " + reply);
  // For example, "ok 1500" gives 1500.
  return std::stoll(reply.substr(3));
}

void PlayerProcess::quit() {
  if (pid_ < 0) return;
  std::fclose(input_);  // end of input quits the player
  std::fclose(output_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace cantabel::testing
