#pragma once
// Sablo lives on after its window is closed: close requests hide the window, the tray icon and a second
// launch bring "main" back, and the tray menu's "Quit" ends the program. While no tray host shows the
// icon, a close request ends the program the way "Quit" does.

#include "appshell/app.hpp"
#include "appshell/tray.hpp"
#include "appshell/window_event.hpp"

#include <string>
#include <vector>

namespace sablo {

void hide_on_close(appshell::App& app, appshell::Window& window, appshell::WindowEvent& event);
void handle_tray_click(appshell::App& app, const appshell::TrayIconEvent& event);
void handle_tray_menu(appshell::App& app, const appshell::MenuEvent& event);
void on_second_instance(appshell::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace sablo
