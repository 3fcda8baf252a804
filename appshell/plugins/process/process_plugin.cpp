/*
 * Provides the "process" plugin. exit answers the call and then asks the app to exit with the
 * given code. restart spawns the program again with the same arguments and ends this process at
 * once. The child's environment names this process's id under kRestartedFromVariable, which the
 * single-instance plugin reads to wait until this process gives up its bus name.
 */
#include "appshell/plugins/process.hpp"

#include "appshell/app.hpp"
#include "appshell/launch_args.hpp"
#include "appshell/paths.hpp"
#include "appshell/plugins/single_instance.hpp"
#include "base/os_error.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace appshell {

namespace {

// An inherited copy of the variable is dropped first, so exactly one entry names the current pid
// even after a second restart.
std::vector<std::string> restart_environment() {
  std::string variable = std::string(kRestartedFromVariable) + "=";
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(variable)) env.emplace_back(*entry);
  env.push_back(variable + std::to_string(::getpid()));
  return env;
}

// The pointers point into texts, which must outlive them and stay unresized; the trailing nullptr
// ends the array as posix_spawn requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Returns only when the new process could not be started. The new process waits for this one to end,
// so the run-event hooks still see the exit (downloads cancelled, window state kept) before it does.
std::string restart(App& app) {
  auto program = executable_path();
  if (!program) return program.error();
  auto args = launch_args();
  auto env = restart_environment();
  auto argv = pointers_to(args);
  auto envp = pointers_to(env);
  pid_t child = 0;
  // posix_spawn returns its error number instead of setting errno.
  if (int error = ::posix_spawn(&child, program->c_str(), nullptr, nullptr, argv.data(), envp.data()))
    return base::os_error_text(error);
  app.announce_exit(0);
  // _exit skips stdio's flushing, so buffered output is written here first.
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

Plugin make_process_plugin() {
  Plugin plugin{.name = "process"};
  plugin.commands["exit"] = [](App& app, Invoke& invoke, const auto&) {
    // A missing code means 0; the call is resolved before the exit request so the page still
    // receives its answer.
    const auto& code = invoke.args.contains("code") ? invoke.args["code"] : nlohmann::json(0);
    if (!code.is_number_integer()) return invoke.responder.reject("invalid args `code` for command `exit`");
    invoke.responder.resolve(nullptr);
    app.request_exit(code.get<int>());
  };
  // restart returns only when spawning failed, so this command can only reject.
  plugin.commands["restart"] = [](App& app, Invoke& invoke, const auto&) { invoke.responder.reject(restart(app)); };
  return plugin;
}

}  // namespace appshell
