/*
 * Runs helper programs for the tests and talks to them over pipes or temporary files.
 * PlayerProcess starts the fake MPRIS player with its stdin and stdout on two pipes and waits for
 * the player to print "ready". After that, each command is one line out and one "ok <number>" line
 * back. quit closes the player's stdin, which ends the player, and then reaps the child.
 * RunHostProbe starts the host probe with its stdout and stderr sent to temporary files, can
 * override one environment variable, waits for the probe to exit and returns its status and both
 * texts.
 */
#include "player_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace cantabel::testing {
namespace {

std::string read_line(std::FILE* stream) {
  char buffer[256];
  // Reads at most 255 characters, so a longer line comes back in pieces. End of file means the
  // player has exited, which is reported as an exception.
  if (!std::fgets(buffer, sizeof buffer, stream)) throw std::runtime_error("the player ended");
  std::string line(buffer);
  // Only the one trailing newline is removed, so a reply of "ok 5\n" is compared as "ok 5".
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string slurp(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

PlayerProcess::PlayerProcess(const std::string& name) {
  int to_child[2], from_child[2];
  // Both pipes are close-on-exec. dup2 makes copies on fds 0 and 1 that do not carry that flag, so
  // only those two copies survive into the player.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::string program = MPRIS_PLAYER;
  std::vector<char*> argv = {program.data(), const_cast<char*>(name.c_str()), nullptr};
  const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (failed) throw std::runtime_error("cannot start the player");
  input_ = ::fdopen(to_child[1], "w");
  output_ = ::fdopen(from_child[0], "r");
  // The constructor returns only after the player has printed ready, so the first command cannot
  // arrive before the player can handle it.
  if (read_line(output_) != "ready") throw std::runtime_error("the player did not start");
}

PlayerProcess::~PlayerProcess() { quit(); }

long long PlayerProcess::command(const std::string& line) {
  // The flush matters because a pipe stream is fully buffered; without it the player would never
  // see the line and read_line would wait forever.
  std::fprintf(input_, "%s\n", line.c_str());
  std::fflush(input_);
  const std::string reply = read_line(output_);
  if (!reply.starts_with("ok ")) throw std::runtime_error("unexpected reply: " + reply);
  // For "ok 123" the number after the three-character prefix is returned as 123. A reply that is
  // not a number makes stoll throw.
  return std::stoll(reply.substr(3));
}

void PlayerProcess::quit() {
  // pid_ is set to -1 once the player is reaped, so the destructor after an explicit quit does
  // nothing.
  if (pid_ < 0) return;
  std::fclose(input_);  // end of input quits the player
  std::fclose(output_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

ProgramResult RunHostProbe(const std::string& mode, const std::string& environment_entry) {
  const std::string program = HOST_PROBE;
  char out_path[] = "/tmp/cantabel-out-XXXXXX";
  char err_path[] = "/tmp/cantabel-err-XXXXXX";
  const int out = ::mkstemp(out_path);
  const int err = ::mkstemp(err_path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // The probe inherits the whole environment, except for any entry with the same name as
  // environment_entry.
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // The name is the text before the first '='. For example,
    // "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus" gives "DBUS_SESSION_BUS_ADDRESS".
    const auto name = [](const std::string& text) { return text.substr(0, text.find('=')); };
    if (environment_entry.empty() || name(entry) != name(environment_entry)) entries.push_back(entry);
  }
  if (!environment_entry.empty()) entries.push_back(environment_entry);
  std::vector<char*> env;
  for (auto& entry : entries) env.push_back(entry.data());
  env.push_back(nullptr);
  // posix_spawn takes non-const char pointers, hence the writable copies.
  std::string program_copy = program, mode_copy = mode, library = CANTABEL_LIBRARY;
  std::vector<char*> argv = {program_copy.data(), mode_copy.data(), library.data(), nullptr};
  ProgramResult result;
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A probe killed by a signal gives -1. If the spawn fails, status keeps ProgramResult's
    // default.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  ::close(err);
  // The files are read back by path after the descriptors are closed. They are unlinked
  // afterwards.
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  ::unlink(out_path);
  ::unlink(err_path);
  return result;
}

}  // namespace cantabel::testing
