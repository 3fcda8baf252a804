#pragma once
// The part of a desktop's tray host that items register with: org.kde.StatusNotifierWatcher.

#include <gio/gio.h>

#include <functional>
#include <string>

namespace sablo::testing {

struct StatusNotifierWatcher {
  GDBusConnection* bus = nullptr;
  // Gets each item's service as the item gave it.
  std::function<void(const std::string& service)> on_register;
  // Gets the answer each time an item reads whether a host is registered.
  std::function<void(bool registered)> on_host_asked;
  bool host_registered = true;

  // Changes the answer and tells it as desktops' watchers do: StatusNotifierHostRegistered or
  // StatusNotifierHostUnregistered, and PropertiesChanged.
  void set_host_registered(bool registered);
};

// Exports a watcher on `bus` and asks for its name. It lives as long as the process.
StatusNotifierWatcher& serve_status_notifier_watcher(GDBusConnection* bus,
                                                     std::function<void(const std::string& service)> on_register,
                                                     bool host_registered = true);

}  // namespace sablo::testing
