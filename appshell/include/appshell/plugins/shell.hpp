#pragma once
// The shell plugin "shell":  open {path: address} -> null. Only http, https and mailto addresses, handed
// to the desktop's default handler, never through a command shell.

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_shell_plugin();

}  // namespace appshell
