/*
 * Registers the "resources" plugin, whose close command removes a resource by its unsigned id and
 * rejects any id that is missing, not unsigned, or not closed by the table.
 */
#include "appshell/app.hpp"
#include "core_plugins.hpp"

namespace appshell {

Plugin make_resources_plugin() {
  Plugin plugin{.name = "resources"};
  plugin.commands["close"] = [](App& app, Invoke& invoke, const auto&) {
    auto rid = invoke.args.value("rid", nlohmann::json());
    if (!rid.is_number_unsigned() || !app.resources().close(rid.get<ResourceTable::Id>())) {
      // dump prints the raw JSON value, so a missing rid shows as null.
      invoke.responder.reject("resource id " + rid.dump() + " is invalid");
      return;
    }
    invoke.responder.resolve(nullptr);
  };
  return plugin;
}

}  // namespace appshell
