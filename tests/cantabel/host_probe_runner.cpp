/*
 * Starts the host probe as a child process on the built library. Its stdout and stderr go to
 * temporary files, and its environment is this process's environment with one entry replaced or
 * added. It then waits and returns the exit status and both outputs.
 */
#include "host_probe_runner.hpp"

#include "read_file.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace cantabel::testing {

ProgramResult RunHostProbe(const std::string& mode, const std::string& environment_entry) {
  const std::string program = HOST_PROBE;
  const auto temporary = [](const char* name) { return (std::filesystem::temp_directory_path() / name).string(); };
  std::string out_path = temporary("cantabel-out-XXXXXX"), err_path = temporary("cantabel-err-XXXXXX");
  // mkstemp fills in the XXXXXX suffix in place, so out_path is passed through data() and
  // afterwards names the real file.
  const int out = ::mkstemp(out_path.data());
  const int err = ::mkstemp(err_path.data());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto name = [](const std::string& text) { return text.substr(0, text.find('=')); };
    // An inherited entry with the same name as environment_entry, meaning the text before '=', is
    // dropped so the added entry is the only value.
    if (environment_entry.empty() || name(entry) != name(environment_entry)) entries.push_back(entry);
  }
  if (!environment_entry.empty()) entries.push_back(environment_entry);
  std::vector<char*> env;
  for (auto& entry : entries) env.push_back(entry.data());
  env.push_back(nullptr);
  // argv needs mutable char pointers, so the constant strings are copied into buffers that live
  // until the spawn.
  std::string program_copy = program, mode_copy = mode, library = CANTABEL_LIBRARY;
  std::vector<char*> argv = {program_copy.data(), mode_copy.data(), library.data(), nullptr};
  ProgramResult result;
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gets -1, and if the spawn fails the default -1 stays.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  ::close(err);
  result.out = sablo::test::read_file(out_path);
  result.err = sablo::test::read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return result;
}

}  // namespace cantabel::testing
