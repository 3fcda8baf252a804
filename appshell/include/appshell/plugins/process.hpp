#pragma once
// Commands: exit (an exit request with the given code, which run-event hooks may hold back) and restart
// (start this program anew with the same arguments, then end at once, without the exit hooks).

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_process_plugin();

}  // namespace appshell
