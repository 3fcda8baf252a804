#pragma once
// A private session bus for one test process, and calls on it that keep the main loop turning, since
// the objects under test answer from the main loop.

#include "base/handles.hpp"

#include <gio/gio.h>

#include <functional>

namespace sablo::testing {

// Starts a bus daemon and points DBUS_SESSION_BUS_ADDRESS at it. GLib's watcher process ends the daemon
// with the test process; taking it down here would wait for every user of the shared connection.
inline void start_private_session_bus() {
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);
}

// Turns the default main context until `done` holds, sleeping between its events; false once a minute
// has passed without it. A condition that asks another connection (a menu's layout) can turn true on an
// event that a nested call already took, so the loop also looks again every 100 ms.
inline bool spin_until(const std::function<bool()>& done) {
  bool expired = false;
  base::GSourcePtr bound(g_timeout_source_new_seconds(60));
  g_source_set_callback(
      bound.get(),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(bound.get(), nullptr);
  base::GSourcePtr look_again(g_timeout_source_new(100));
  g_source_set_callback(
      look_again.get(), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(look_again.get(), nullptr);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(look_again.get());
  g_source_destroy(bound.get());
  return done();
}

// A connection of its own, as another program on the bus would have.
inline base::GObjectPtr<GDBusConnection> other_connection() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  return base::GObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

// A method call whose answer may need this thread's main loop; null on an error.
inline base::GVariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                              const char* method, GVariant* args) {
  struct Result {
    bool done = false;
    GVariant* reply = nullptr;
  } result;
  g_dbus_connection_call(
      bus, name, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        r->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
        r->done = true;
      },
      &result);
  spin_until([&] { return result.done; });
  return base::GVariantPtr(result.reply);
}

}  // namespace sablo::testing
