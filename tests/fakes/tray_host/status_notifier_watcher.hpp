#pragma once
// The part of a desktop's tray host that items register with: org.kde.StatusNotifierWatcher.

#include <gio/gio.h>

#include <functional>
#include <string>

namespace sablo::testing {

// Exports the watcher on `bus` and asks for its name; `on_register` gets each item's service as the item
// gave it. Lives as long as the process.
void serve_status_notifier_watcher(GDBusConnection* bus, std::function<void(const std::string& service)> on_register);

}  // namespace sablo::testing
