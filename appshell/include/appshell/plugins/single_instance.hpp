#pragma once
// One running instance per user session. A second launch hands its argument list and working folder to
// the running instance and ends with code 0 before it opens a window.

#include "appshell/plugin.hpp"

#include <functional>
#include <string>
#include <vector>

namespace appshell {

// Runs in the running instance, on the main thread; `args` starts with the program path.
using SecondInstanceHandler = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;

// Set by a restart for the new process: the old process's id. The new one waits for the old one to let
// go of the instance before it claims it.
inline constexpr const char* kRestartedFromVariable = "APPSHELL_RESTARTED_FROM_PID";

[[nodiscard]] Plugin make_single_instance_plugin(SecondInstanceHandler on_second_instance);

}  // namespace appshell
