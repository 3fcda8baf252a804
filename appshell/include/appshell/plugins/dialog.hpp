#pragma once
// The dialog plugin "dialog":
//   save {options: {title?, defaultPath?, filters?: [{name, extensions: [text...]}]}} -> path | null
// The desktop's save dialog; null when the user cancels.

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_dialog_plugin();

}  // namespace appshell
