#pragma once
// Launch at login for the current user: a desktop entry in the autostart folder
// ($XDG_CONFIG_HOME/autostart) that starts this program with the given arguments.
// Commands: enable, disable, is_enabled.

#include "appshell/plugin.hpp"

#include <string>
#include <vector>

namespace appshell {

[[nodiscard]] Plugin make_autostart_plugin(std::vector<std::string> args = {});

}  // namespace appshell
