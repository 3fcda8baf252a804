/*
 * Asks the session bus whether a Secret Service answers by pinging its well-known name. A failed
 * bus connection or a failed ping returns the text GIO gave for it, and the reply's content is
 * never read.
 */
#include "credentials/secret_service.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>

namespace sablo::credentials {

namespace {

// Ping timeout in milliseconds; it also has to cover a service that the bus starts for the call.
constexpr int kAnswerMs = 25'000;

std::unexpected<std::string> failure(GError* raw) {
  base::GErrorPtr error(raw);
  return std::unexpected(std::string(error ? error->message : "unknown failure"));
}

}  // namespace

std::expected<void, std::string> secret_service_answers() {
  GError* error = nullptr;
  base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return failure(error);
  // Every D-Bus peer answers Ping; the bus starts a service that can be started.
  base::GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                      "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr, &error));
  if (!reply) return failure(error);
  return {};
}

}  // namespace sablo::credentials
