/*
 * Exports a minimal org.kde.StatusNotifierWatcher whose state is the heap-allocated
 * StatusNotifierWatcher, which is passed as user data to both handlers. Item registrations go to
 * on_register. Property reads answer host_registered and report each read through on_host_asked.
 * set_host_registered changes that answer and announces it with the watcher's own signal and a
 * PropertiesChanged.
 */
#include "status_notifier_watcher.hpp"

#include "base/handles.hpp"

namespace sablo::testing {

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierHostRegistered'/><signal name='StatusNotifierHostUnregistered'/>"
    "</interface></node>";

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* watcher = static_cast<StatusNotifierWatcher*>(data);
  // RegisterStatusNotifierHost and any other call get the same empty reply with nothing recorded.
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const char* service = nullptr;
    // The &s string is borrowed from params; on_register gets a std::string copy.
    g_variant_get(params, "(&s)", &service);
    if (watcher->on_register) watcher->on_register(service);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                      gpointer data) {
  auto* watcher = static_cast<StatusNotifierWatcher*>(data);
  // Every property except ProtocolVersion is answered as IsStatusNotifierHostRegistered, the only
  // other one the introspection declares. Only those reads reach on_host_asked.
  if (std::string_view(name) == "ProtocolVersion") return g_variant_new_int32(0);
  if (watcher->on_host_asked) watcher->on_host_asked(watcher->host_registered);
  return g_variant_new_boolean(watcher->host_registered);
}

}  // namespace

void StatusNotifierWatcher::set_host_registered(bool registered) {
  host_registered = registered;
  // The watcher signal is sent first, then PropertiesChanged with the new value and no invalidated
  // names. Both are broadcast with no destination.
  g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface,
                                registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr,
                                nullptr);
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "IsStatusNotifierHostRegistered", g_variant_new_boolean(registered));
  g_dbus_connection_emit_signal(bus, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", kInterface, &changed, nullptr), nullptr);
}

StatusNotifierWatcher& serve_status_notifier_watcher(GDBusConnection* bus,
                                                     std::function<void(const std::string&)> on_register,
                                                     bool host_registered) {
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  // Allocated and never freed, so the pointer given to GDBus as user data stays valid for as long
  // as the object is registered.
  auto* watcher = new StatusNotifierWatcher{bus, std::move(on_register), {}, host_registered};
  base::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kWatcherXml, nullptr));
  g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, watcher, nullptr, nullptr);
  // No acquired or lost callbacks are given, so a failure to own the name passes unreported.
  g_bus_own_name_on_connection(bus, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
  return *watcher;
}

}  // namespace sablo::testing
