#pragma once
// The tray icon with its menu, offered to the desktop's tray host as a StatusNotifierItem on the session
// bus. With no tray host the program runs on; the icon appears when a host starts, and the program can
// ask whether one shows it.

#include "appshell/config.hpp"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace appshell {

class App;

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind;
  enum class Button { Left, Right, Middle } button;
  enum class ButtonState { Up, Down } state;
  int x = 0;
  int y = 0;
};

struct MenuEvent {
  std::string id;
};

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TrayIcon {
  RgbaImage icon;
  std::vector<MenuItem> menu;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
  std::function<void(App&, const MenuEvent&)> on_menu_event;
};

// The icon lives as long as the application. Fails when the bus refuses to carry it.
[[nodiscard]] std::expected<void, std::string> create_tray_icon(App& app, TrayIcon tray);

// Whether a tray host shows the icon now: the desktop's org.kde.StatusNotifierWatcher runs and reports a
// registered host, as it last said. False without a tray icon. Main thread.
[[nodiscard]] bool tray_host_registered(App& app);

}  // namespace appshell
