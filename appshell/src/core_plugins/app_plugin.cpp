/*
 * Registers the "app" plugin, whose three commands resolve with the product name and version from
 * the application's config, and with this shell's own version constant.
 */
#include "appshell/app.hpp"
#include "core_plugins.hpp"

namespace appshell {

// The version of this shell, reported beside the application's own.
inline constexpr const char* kShellVersion = "1.0.0";

Plugin make_app_plugin() {
  Plugin plugin{.name = "app"};
  plugin.commands["name"] = [](App& app, Invoke& invoke, const auto&) {
    invoke.responder.resolve(app.config().identity.product_name);
  };
  plugin.commands["version"] = [](App& app, Invoke& invoke, const auto&) {
    invoke.responder.resolve(app.config().identity.version);
  };
  plugin.commands["appshell_version"] = [](App&, Invoke& invoke, const auto&) {
    invoke.responder.resolve(kShellVersion);
  };
  return plugin;
}

}  // namespace appshell
