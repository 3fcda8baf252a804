/*
 * Each handler acts only on the events it checks for and returns quietly on any other. Every log
 * line is flushed at once, so it is written out before a requested exit.
 */
#include "desktop/window_handlers.hpp"

#include "appshell/plugins/deep_link.hpp"
#include "launch_log.hpp"

#include <cstdio>

namespace sablo {

namespace {

// Does nothing when "main" no longer exists, so a tray click or a second launch never fails.
void show_and_focus_main(appshell::App& app) {
  appshell::Window* main = app.window("main");
  if (!main) return;
  main->show();
  main->set_focus();
}

}  // namespace

void hide_on_close(appshell::App& app, appshell::Window& window, appshell::WindowEvent& event) {
  if (event.kind != appshell::WindowEvent::Kind::CloseRequested) return;
  // The close is prevented before any exit request, so the window is hidden rather than destroyed
  // in both cases.
  window.hide();
  event.prevent_close();
  // With no tray host there is no tray to come back from or to quit with: closing quits as "Quit" does.
  if (!appshell::tray_host_registered(app)) {
    std::printf("the window was closed and no tray host is there, so the program quits\n");
    std::fflush(stdout);
    app.request_exit(0);
  }
}

void handle_tray_click(appshell::App& app, const appshell::TrayIconEvent& event) {
  using appshell::TrayIconEvent;
  // Only the release of a left click counts; presses, other buttons and other kinds of tray event
  // are ignored.
  if (event.kind != TrayIconEvent::Kind::Click || event.button != TrayIconEvent::Button::Left ||
      event.state != TrayIconEvent::ButtonState::Up)
    return;
  show_and_focus_main(app);
}

void handle_tray_menu(appshell::App& app, const appshell::MenuEvent& event) {
  if (event.id == "quit") {
    std::printf("quit menu item was clicked\n");
    std::fflush(stdout);
    app.request_exit(0);
    return;
  }
  std::printf("menu item %s not handled\n", debug_quoted(event.id).c_str());
  std::fflush(stdout);
}

void on_second_instance(appshell::App& app, std::vector<std::string> args, std::string) {
  // The deep link is handled before the log line, and the logged arguments are redacted because a
  // link may carry a one-time code.
  appshell::handle_deep_link_args(app, args);
  std::printf("a new app instance was opened with %s and the deep link event was already triggered\n",
              redacted_args(args, appshell::deep_link_schemes(app.config())).c_str());
  std::fflush(stdout);
  show_and_focus_main(app);
}

}  // namespace sablo
