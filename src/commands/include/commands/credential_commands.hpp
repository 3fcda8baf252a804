#pragma once
// The program's own commands for the bearer token: get_token, set_token {token}, delete_token.

#include "commands/command_table.hpp"

#include <vector>

namespace sablo {

// Each may wait for the Secret Service, so each runs as a task.
[[nodiscard]] std::vector<CommandEntry> credential_commands();

}  // namespace sablo
