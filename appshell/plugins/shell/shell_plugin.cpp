/*
 * Provides the "shell" plugin with one command, open, which passes the `path` argument to
 * open_in_browser and settles the call with its result.
 */
#include "appshell/plugins/shell.hpp"

#include "../arguments.hpp"
#include "appshell/open_uri.hpp"

namespace appshell {

Plugin make_shell_plugin() {
  Plugin plugin{.name = "shell", .setup = nullptr, .on_event = nullptr, .commands = {}};
  plugin.commands["open"] = [](App&, Invoke& invoke, const auto&) {
    auto address = text_arg(invoke.args, "path");
    if (!address) return invoke.responder.reject(address.error());
    auto opened = open_in_browser(*address);
    opened ? invoke.responder.resolve(nullptr) : invoke.responder.reject(opened.error());
  };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
