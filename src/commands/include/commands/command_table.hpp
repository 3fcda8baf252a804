#pragma once
// The table of the program's own commands: the shell hands it every invoke whose name has no plugin
// prefix. Each entry names a command, says where it runs and decodes its arguments for its body.

#include "appshell/app.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sablo {

// What an entry's call sees of one invoke.
struct CommandCall {
  appshell::App& app;
  appshell::Window* window;  // the calling window for main-thread entries; null in tasks or when unknown
  std::string_view command;
  const nlohmann::json& args;  // always an object
};

// The value to resolve with (null for nothing), or the text to reject with.
using CommandResult = std::expected<nlohmann::json, std::string>;

enum class RunsOn {
  MainThread,  // inside dispatch_command; blocks the main loop while it runs
  Task,        // spawned on the worker pool; dispatch_command returns at once
};

// A body that returns nothing resolves with null.
[[nodiscard]] inline CommandResult settled(std::expected<void, std::string> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return nlohmann::json(nullptr);
}

struct CommandEntry {
  std::string name;
  RunsOn runs_on;
  std::function<CommandResult(const CommandCall&)> call;
};

class CommandTable {
 public:
  CommandTable() = default;
  explicit CommandTable(std::vector<CommandEntry> entries);

  // A later entry of the same name replaces an earlier one.
  void add(CommandEntry entry);

  [[nodiscard]] const CommandEntry* find(std::string_view name) const;

 private:
  std::map<std::string, CommandEntry, std::less<>> entries_;
};

// Arguments larger than this, serialised, are refused before any entry runs.
inline constexpr std::size_t kMaxCommandArgsBytes = 1024 * 1024;

// Runs the invoke's command from the table and settles its responder; false, with the responder untouched,
// for a name that the table does not hold (names are compared byte for byte).
[[nodiscard]] bool dispatch_command(const CommandTable& table, appshell::App& app, appshell::Invoke& invoke);

}  // namespace sablo
