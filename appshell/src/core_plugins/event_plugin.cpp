/*
 * Registers the "event" plugin, which lets a page listen, unlisten, emit to all listeners or emit
 * to one window's listeners. listen, emit and emit_to first check the event name and reject the
 * call when it is missing or malformed. Listeners are stored in the GtkApp's EventHub with the
 * calling window's label and the page's callback id.
 */
#include "appshell/app.hpp"
#include "core_plugins.hpp"
#include "gtk_app.hpp"

namespace appshell {

namespace {

// Event names are plain words: letters, digits and "-", "/", ":", "_".
bool is_event_name(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const auto& name = value.get_ref<const std::string&>();
  // Characters go through unsigned char so std::isalnum gets a valid value for bytes above 127; an
  // empty name fails.
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

bool check_event(Invoke& invoke) {
  // A missing "event" key yields null, which is not a string, so the call is rejected.
  if (is_event_name(invoke.args.value("event", nlohmann::json()))) return true;
  invoke.responder.reject("invalid event name");
  return false;
}

}  // namespace

Plugin make_event_plugin() {
  Plugin plugin{.name = "event"};
  plugin.commands["listen"] = [](App& app, Invoke& invoke, const auto&) {
    if (!check_event(invoke)) return;
    auto handler = invoke.args.value("handler", nlohmann::json());
    // A listener is tied to the window that made the call, so a call with no window is rejected.
    if (!handler.is_number_integer() || !invoke.window) {
      invoke.responder.reject("invalid listener");
      return;
    }
    auto& events = static_cast<GtkApp&>(app).events();
    invoke.responder.resolve(events.listen(invoke.args["event"], invoke.window->label(), handler.get<long long>()));
  };
  plugin.commands["unlisten"] = [](App& app, Invoke& invoke, const auto&) {
    auto id = invoke.args.value("eventId", nlohmann::json());
    // A missing or non-unsigned id is ignored, and the call still resolves with null.
    if (id.is_number_unsigned()) static_cast<GtkApp&>(app).events().unlisten(id.get<std::uint32_t>());
    invoke.responder.resolve(nullptr);
  };
  plugin.commands["emit"] = [](App& app, Invoke& invoke, const auto&) {
    if (!check_event(invoke)) return;
    app.emit(invoke.args["event"].get<std::string>(), invoke.args.value("payload", nlohmann::json()));
    invoke.responder.resolve(nullptr);
  };
  plugin.commands["emit_to"] = [](App& app, Invoke& invoke, const auto&) {
    if (!check_event(invoke)) return;
    auto target = invoke.args.value("target", nlohmann::json());
    // The target may be an object holding "label" or a bare string; anything else becomes the
    // empty label.
    std::string label = target.is_object()   ? target.value("label", "")
                        : target.is_string() ? target.get<std::string>()
                                             : "";
    static_cast<GtkApp&>(app).emit_to(label, invoke.args["event"].get<std::string>(),
                                      invoke.args.value("payload", nlohmann::json()));
    invoke.responder.resolve(nullptr);
  };
  return plugin;
}

}  // namespace appshell
