/*
 * Sends each page call to its destination. A call not from the own origin is refused. A "plugin:"
 * name passes the capability check and then goes to the plugin's command. Any other name goes to
 * the invoke handler. Every dead end rejects the responder with a message that names the command.
 */
#include "router.hpp"

#include <algorithm>

namespace appshell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::string refusal(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

void route_plugin_call(App& app, const Routes& routes, Invoke& invoke, const CallOrigin& origin) {
  auto scope = routes.capability.check(invoke.command, origin);
  if (!scope) {
    invoke.responder.reject(scope.error());
    return;
  }
  // For example "plugin:fs|read" gives plugin "fs" and command "read". With no bar, the command
  // name is empty.
  std::string_view rest = std::string_view(invoke.command).substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  std::string_view plugin_name = rest.substr(0, bar);
  std::string_view command_name = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
  auto plugin = std::ranges::find(routes.plugins, plugin_name, &Plugin::name);
  if (plugin != routes.plugins.end()) {
    if (auto command = plugin->commands.find(command_name); command != plugin->commands.end()) {
      command->second(app, invoke, *scope);
      return;
    }
  }
  // Allowed by the capability but not offered by this system.
  invoke.responder.reject("Command " + invoke.command + " is not supported on this system");
}

}  // namespace

void route_call(App& app, const Routes& routes, Invoke& invoke, const CallOrigin& origin) {
  if (!origin.own_origin) {
    invoke.responder.reject(refusal(invoke.command));
    return;
  }
  if (invoke.command.starts_with(kPluginPrefix)) {
    route_plugin_call(app, routes, invoke, origin);
    return;
  }
  // A handler that returns false did not recognise the command.
  if (!routes.invoke_handler || !routes.invoke_handler(app, invoke))
    invoke.responder.reject("Command " + invoke.command + " not found");
}

}  // namespace appshell
