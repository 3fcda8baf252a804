#pragma once
// A plugin: a name, a setup hook, a run-event hook and commands reached as "plugin:<name>|<command>".

#include "appshell/invoke.hpp"

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace appshell {

class App;
struct CommandScope;

// Announced to every run-event hook before the application exits; a hook may hold the exit back.
struct ExitRequested {
  std::optional<int> code;  // none when the exit was not asked for with a code (last window closed)
  bool prevented = false;
  void prevent_exit() { prevented = true; }
};

struct Exiting {
  int code;
};

struct RunEvent {
  enum class Kind { Ready, ExitRequested, Exit } kind;
  ExitRequested* exit_requested = nullptr;  // set for Kind::ExitRequested
  const Exiting* exiting = nullptr;         // set for Kind::Exit
};

// Commands run on the main thread; a command that blocks spawns its work with App::spawn.
using Command = std::function<void(App& app, Invoke& invoke, const std::optional<CommandScope>& scope)>;

struct Plugin {
  std::string name;
  std::function<std::expected<void, std::string>(App&)> setup = {};
  std::function<void(App&, RunEvent&)> on_event = {};
  std::map<std::string, Command, std::less<>> commands = {};
};

}  // namespace appshell
