#pragma once
// The plugins every application has: app, event, window, path and resources.

#include "appshell/plugin.hpp"

#include <vector>

namespace appshell {

[[nodiscard]] Plugin make_app_plugin();
[[nodiscard]] Plugin make_event_plugin();
[[nodiscard]] Plugin make_window_plugin();
[[nodiscard]] Plugin make_path_plugin();
[[nodiscard]] Plugin make_resources_plugin();

[[nodiscard]] std::vector<Plugin> core_plugins();

}  // namespace appshell
