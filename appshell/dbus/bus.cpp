/*
 * Wraps the synchronous calls this program makes to the session bus daemon itself. Every request
 * goes through call_bus, which blocks until the daemon replies. Failures come back as error text
 * through take_error, or as an empty optional when the cause is not kept.
 */
#include "dbus/bus.hpp"

namespace appshell::dbus {

namespace {

// One string serves as both the bus name and the interface name in call_bus.
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

base::GVariantPtr call_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type,
                           GError** error) {
  // Uses the default timeout. A reply of another type than reply_type also fails, giving a null
  // pointer with error set.
  return base::GVariantPtr(g_dbus_connection_call_sync(
      bus, kBus, kBusPath, kBus, method, args, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error));
}

}  // namespace

std::string take_error(GError* error) {
  // Owning the error frees it on every path.
  base::GErrorPtr owned(error);
  return owned ? owned->message : "unknown error";
}

std::expected<Connection, std::string> session_bus() {
  GError* error = nullptr;
  Connection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return std::unexpected(take_error(error));
  return bus;
}

std::expected<NameOwnership, std::string> request_name(GDBusConnection* bus, const std::string& name) {
  GError* error = nullptr;
  auto reply =
      call_bus(bus, "RequestName", g_variant_new("(su)", name.c_str(), guint32{G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE}),
               "(u)", &error);
  if (!reply) return std::unexpected(take_error(error));
  guint32 result = 0;
  // Every reply code other than the two below counts as held by another connection.
  g_variant_get(reply.get(), "(u)", &result);
  // 1: now the primary owner; 4: it already was.
  return result == 1 || result == 4 ? NameOwnership::Owned : NameOwnership::TakenByAnother;
}

std::optional<uid_t> name_owner_user(GDBusConnection* bus, const std::string& name) {
  // No GError is asked for, so every failure cause collapses into an empty optional.
  auto reply = call_bus(bus, "GetConnectionUnixUser", g_variant_new("(s)", name.c_str()), "(u)", nullptr);
  if (!reply) return std::nullopt;
  guint32 uid = 0;
  g_variant_get(reply.get(), "(u)", &uid);
  return static_cast<uid_t>(uid);
}

std::optional<pid_t> name_owner_process(GDBusConnection* bus, const std::string& name) {
  auto reply = call_bus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), "(u)", nullptr);
  if (!reply) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

}  // namespace appshell::dbus
