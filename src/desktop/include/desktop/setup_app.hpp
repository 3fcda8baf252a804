#pragma once
// The setup hook: runs once at start, after the plugins of the builder and the window "main" exist.

#include "appshell/app.hpp"

#include <expected>
#include <functional>
#include <string>

namespace sablo {

using PluginFactory = std::function<appshell::Plugin()>;

// Adds window-state, autostart and the updater (built by `make_updater`; none when it is empty), registers
// the deep-link schemes, gives "main" its start-up backdrop and creates the tray icon. An error ends start-up.
[[nodiscard]] std::expected<void, std::string> setup_app(appshell::App& app, const PluginFactory& make_updater = {});

}  // namespace sablo
