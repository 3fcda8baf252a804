/*
 * Gathers the caller's setup hook, plugins, window-event handlers and invoke handler into
 * `AppParts`, then `run` initialises GTK, puts the core plugins ahead of the caller's, and hands
 * everything to a `GtkApp`. The app's result becomes the process's exit code.
 */
#include "appshell/app.hpp"

#include "core_plugins/core_plugins.hpp"
#include "gtk_app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace appshell {

struct Builder::Parts {
  AppParts app;
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::setup(SetupHook hook) {
  // The setup hook and the invoke handler replace any set before, while plugins and window
  // handlers accumulate in the order given.
  parts_->app.setup = std::move(hook);
  return *this;
}

Builder& Builder::plugin(Plugin plugin) {
  parts_->app.plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  parts_->app.window_handlers.push_back(std::move(handler));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  parts_->app.invoke_handler = std::move(handler);
  return *this;
}

std::vector<Plugin> core_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_event_plugin());
  plugins.push_back(make_window_plugin());
  plugins.push_back(make_path_plugin());
  plugins.push_back(make_resources_plugin());
  return plugins;
}

std::expected<void, std::string> Builder::run(Config config) && {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  AppParts parts = std::move(parts_->app);
  auto core = core_plugins();
  // Core plugins go in front, so they come before every plugin the caller added.
  parts.plugins.insert(parts.plugins.begin(), std::make_move_iterator(core.begin()),
                       std::make_move_iterator(core.end()));
  // Lives until the process ends: threads of the pool and of plugins may still use it.
  auto* app = new GtkApp(std::move(config), std::move(parts));
  auto code = app->run();
  if (!code) return std::unexpected(code.error());
  // On success `run` never returns: the process exits with the app's code, so destructors of
  // locals here do not run.
  std::fflush(nullptr);
  std::exit(*code);
}

}  // namespace appshell
