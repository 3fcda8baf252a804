/*
 * Builds the three token entries. Each is a task whose store outcome goes to the web UI unchanged.
 */
#include "commands/credential_commands.hpp"

#include "commands/command_args.hpp"
#include "credentials/token_store.hpp"

namespace sablo {

std::vector<CommandEntry> credential_commands() {
  std::vector<CommandEntry> entries;
  entries.push_back({"get_token", RunsOn::Task, [](const CommandCall&) -> CommandResult {
                       auto token = credentials::get_token();
                       if (!token) return std::unexpected(token.error());
                       // No stored token resolves with JSON null, a stored one with its text, and
                       // a store error rejects.
                       return *token ? nlohmann::json(**token) : nlohmann::json(nullptr);
                     }});
  entries.push_back({"set_token", RunsOn::Task, [](const CommandCall& call) -> CommandResult {
                       // The token must be a JSON string; otherwise set_token fails before the
                       // store is touched.
                       auto token = command_arg<std::string>(call, "token");
                       if (!token) return std::unexpected(token.error());
                       return settled(credentials::set_token(*token));
                     }});
  entries.push_back({"delete_token", RunsOn::Task,
                     [](const CommandCall&) -> CommandResult { return settled(credentials::delete_token()); }});
  return entries;
}

}  // namespace sablo
