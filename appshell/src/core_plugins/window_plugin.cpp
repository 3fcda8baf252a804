/*
 * Registers the "window" plugin, which maps command names to operations on a WebWindow. on_window
 * finds the target window by label and resolves with the JSON its body returns. action, query and
 * constant build those bodies from a void member, a const getter or a fixed value. The monitor
 * commands report GDK monitor geometry multiplied by the monitor's scale factor, and
 * get_all_windows lists configured labels that still have a live window.
 */
#include "appshell/app.hpp"
#include "core_plugins.hpp"
#include "gtk_app.hpp"

#include <gtk/gtk.h>

namespace appshell {

namespace {

using WindowCommand = std::function<nlohmann::json(WebWindow&, const nlohmann::json& args)>;

// Window commands name their window by "label"; the one window is "main".
Command on_window(WindowCommand body) {
  // The label comes from the args, else from the calling window, else it is "main".
  return [body = std::move(body)](App& app, Invoke& invoke, const auto&) {
    std::string label = invoke.args.value("label", invoke.window ? invoke.window->label() : std::string("main"));
    WebWindow* window = static_cast<GtkApp&>(app).web_window(label);
    if (!window) {
      invoke.responder.reject("window not found");
      return;
    }
    invoke.responder.resolve(body(*window, invoke.args));
  };
}

// Actions return null, so the call resolves with null.
WindowCommand action(void (WebWindow::*act)()) {
  return [act](WebWindow& w, const nlohmann::json&) {
    (w.*act)();
    return nlohmann::json();
  };
}

// Result must be convertible to nlohmann::json.
template <typename Result>
WindowCommand query(Result (WebWindow::*get)() const) {
  return [get](WebWindow& w, const nlohmann::json&) { return nlohmann::json((w.*get)()); };
}

WindowCommand constant(nlohmann::json value) {
  return [value](WebWindow&, const nlohmann::json&) { return value; };
}

// A null monitor becomes JSON null. A 1920x1080 area at scale 2 is reported as 3840x2160, and its
// position is multiplied the same way.
nlohmann::json describe_monitor(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  // The model string may be null, and then the name is null.
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? nlohmann::json(model) : nlohmann::json()},
          {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
          {"scaleFactor", scale}};
}

// A window that has no GdkWindow yet gives a null monitor, so current_monitor resolves with null.
GdkMonitor* monitor_of(WebWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk ? gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk) : nullptr;
}

}  // namespace

Plugin make_window_plugin() {
  Plugin plugin{.name = "window"};
  auto& c = plugin.commands;
  c["hide"] = on_window(action(&WebWindow::hide));
  c["close"] = on_window(action(&WebWindow::close));
  c["show"] = on_window(action(&WebWindow::show));
  c["set_focus"] = on_window(action(&WebWindow::set_focus));
  c["minimize"] = on_window(action(&WebWindow::minimize));
  c["unminimize"] = on_window(action(&WebWindow::unminimize));
  c["maximize"] = on_window(action(&WebWindow::maximize));
  c["unmaximize"] = on_window(action(&WebWindow::unmaximize));
  c["internal_toggle_maximize"] = on_window(action(&WebWindow::toggle_maximize));
  c["start_dragging"] = on_window(action(&WebWindow::start_dragging));
  c["is_maximized"] = on_window(query(&WebWindow::is_maximized));
  c["is_minimized"] = on_window(query(&WebWindow::is_minimized));
  c["is_visible"] = on_window(query(&WebWindow::is_visible));
  c["is_focused"] = on_window(query(&WebWindow::is_focused));
  c["is_resizable"] = on_window(query(&WebWindow::is_resizable));
  c["is_maximizable"] = on_window(query(&WebWindow::is_maximizable));
  c["title"] = on_window(query(&WebWindow::title));
  c["scale_factor"] = on_window(query(&WebWindow::scale_factor));
  c["inner_size"] = on_window(query(&WebWindow::inner_size));
  c["outer_size"] = on_window(query(&WebWindow::outer_size));
  c["inner_position"] = on_window(query(&WebWindow::outer_position));
  c["outer_position"] = on_window(query(&WebWindow::outer_position));
  c["is_decorated"] = on_window(constant(false));
  c["is_closable"] = on_window(constant(true));
  c["is_minimizable"] = on_window(constant(true));
  c["is_enabled"] = on_window(constant(true));
  c["is_fullscreen"] = on_window(constant(false));
  c["theme"] = on_window([](WebWindow& w, const nlohmann::json&) { return w.is_dark_theme() ? "dark" : "light"; });
  c["set_resizable"] = on_window([](WebWindow& w, const nlohmann::json& args) {
    w.set_resizable(args.value("value", true));
    return nlohmann::json();
  });
  c["set_maximizable"] = on_window([](WebWindow& w, const nlohmann::json& args) {
    w.set_maximizable(args.value("value", true));
    return nlohmann::json();
  });
  c["set_size"] = on_window([](WebWindow& w, const nlohmann::json& args) {
    auto size = args.value("value", nlohmann::json::object());
    // Accepts {"Logical": {...}}, {"Physical": {...}} or a bare {width, height}. Both wrappers are
    // unwrapped the same way, with no scaling, and a missing width or height becomes 0.
    if (size.contains("Logical")) size = size["Logical"];
    if (size.contains("Physical")) size = size["Physical"];
    w.set_size(size.value("width", 0), size.value("height", 0));
    return nlohmann::json();
  });
  c["current_monitor"] = on_window([](WebWindow& w, const nlohmann::json&) { return describe_monitor(monitor_of(w)); });
  c["primary_monitor"] = on_window([](WebWindow&, const nlohmann::json&) {
    // With no primary monitor, the result is null.
    return describe_monitor(gdk_display_get_primary_monitor(gdk_display_get_default()));
  });
  c["available_monitors"] = on_window([](WebWindow&, const nlohmann::json&) {
    auto list = nlohmann::json::array();
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
    return list;
  });
  c["get_all_windows"] = [](App& app, Invoke& invoke, const auto&) {
    auto labels = nlohmann::json::array();
    // Labels follow the config's order; a closed window has been removed, so app.window returns
    // null for it and it is skipped.
    for (const auto& w : app.config().windows)
      if (app.window(w.label)) labels.push_back(w.label);
    invoke.responder.resolve(labels);
  };
  return plugin;
}

}  // namespace appshell
