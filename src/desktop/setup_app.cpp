/*
 * Runs the start-up steps in a fixed order. Optional plugins come first, and their failures are
 * ignored. Then come the steps whose failure ends start-up: finding "main", registering the
 * deep-link schemes, applying the backdrop and creating the tray icon. The first failing step
 * returns its error, and later steps do not run.
 */
#include "desktop/setup_app.hpp"

#include "appshell/plugins/autostart.hpp"
#include "appshell/plugins/deep_link.hpp"
#include "appshell/plugins/window_state.hpp"
#include "appshell/tray.hpp"
#include "commands/set_appearance.hpp"
#include "desktop/window_handlers.hpp"

namespace sablo {

namespace {

// Used only when mica cannot be applied at start-up.
constexpr appshell::Acrylic kStartupAcrylic{{18, 18, 18, 125}, kDarkSolidFallback};

// The program runs on without a facility that cannot be added, and says nothing about it.
void add_if_possible(appshell::App& app, appshell::Plugin plugin) {
  [[maybe_unused]] auto added = app.add_plugin(std::move(plugin));
}

// Mica's failure is swallowed and acrylic is tried; only an acrylic failure is reported, with its
// own text appended.
std::expected<void, std::string> apply_startup_backdrop(appshell::Window& main) {
  if (main.apply_mica(true)) return {};
  auto acrylic = main.apply_acrylic(kStartupAcrylic);
  if (!acrylic) return std::unexpected("Failed to apply both mica and acrylic effects: " + acrylic.error());
  return {};
}

}  // namespace

std::expected<void, std::string> setup_app(appshell::App& app, const PluginFactory& make_updater) {
  add_if_possible(app, appshell::make_window_state_plugin());
  add_if_possible(app, appshell::make_autostart_plugin());
  if (make_updater) add_if_possible(app, make_updater());

  appshell::Window* main = app.window("main");
  if (!main) return std::unexpected("the window \"main\" does not exist");
  if (auto registered = appshell::register_deep_link_schemes(app); !registered) return registered;
  if (auto backdrop = apply_startup_backdrop(*main); !backdrop) return backdrop;

  const auto& icon = app.config().default_icon;
  // A zero or negative size means there is no usable image for the tray icon, which ends start-up
  // here.
  if (icon.width <= 0 || icon.height <= 0) return std::unexpected("the default window icon is missing");
  return appshell::create_tray_icon(app, appshell::TrayIcon{
                                             .icon = icon,
                                             .menu = {{.id = "quit", .text = "Quit", .enabled = true}},
                                             .on_icon_event = handle_tray_click,
                                             .on_menu_event = handle_tray_menu,
                                         });
}

}  // namespace sablo
