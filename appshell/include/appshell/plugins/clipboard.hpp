#pragma once
// The clipboard plugin "clipboard-manager":  write_text {text} -> null, on the desktop's clipboard.

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_clipboard_plugin();

}  // namespace appshell
