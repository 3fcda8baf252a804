// A tray host for end-to-end runs: serves the StatusNotifierWatcher on the session bus and writes
// "registered <service>" to standard output for every item that registers. The test then calls the
// item and its menu itself (gdbus).
//
// With --no-host the watcher runs without a registered host, as on a desktop whose panel shows no tray;
// SIGUSR1 makes a host register and SIGUSR2 makes it leave. Every time an item reads whether a host is
// registered, it writes "asked: host <true|false>".

#include "status_notifier_watcher.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

gboolean on_host_signal(gpointer data) {
  auto* change = static_cast<std::pair<sablo::testing::StatusNotifierWatcher*, bool>*>(data);
  change->first->set_host_registered(change->second);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  const bool host = !(argc > 1 && std::string_view(argv[1]) == "--no-host");
  auto& watcher = sablo::testing::serve_status_notifier_watcher(
      bus,
      [](const std::string& service) {
        std::printf("registered %s\n", service.c_str());
        std::fflush(stdout);
      },
      host);
  watcher.on_host_asked = [](bool registered) {
    std::printf("asked: host %s\n", registered ? "true" : "false");
    std::fflush(stdout);
  };
  std::pair<sablo::testing::StatusNotifierWatcher*, bool> arrives{&watcher, true}, leaves{&watcher, false};
  g_unix_signal_add(SIGUSR1, on_host_signal, &arrives);
  g_unix_signal_add(SIGUSR2, on_host_signal, &leaves);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
