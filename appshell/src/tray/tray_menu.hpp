#pragma once
// The tray icon's menu, exported with libdbusmenu at an object path of the session bus.

#include "appshell/tray.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appshell {

class TrayMenu {
 public:
  TrayMenu(const char* object_path, const std::vector<MenuItem>& items,
           std::function<void(const std::string&)> on_item);
  ~TrayMenu();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace appshell
