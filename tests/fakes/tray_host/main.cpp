// A tray host for end-to-end runs: serves the StatusNotifierWatcher on the session bus and writes
// "registered <service>" to standard output for every item that registers. The test then calls the
// item and its menu itself (gdbus).

#include "status_notifier_watcher.hpp"

#include <cstdio>

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  sablo::testing::serve_status_notifier_watcher(bus, [](const std::string& service) {
    std::printf("registered %s\n", service.c_str());
    std::fflush(stdout);
  });
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
