/*
 * Serves enough of the StatusNotifierWatcher D-Bus interface for a tray item to register:
 * introspection XML with two methods and two properties, a method handler and a property getter.
 * Each RegisterStatusNotifierItem call passes the item's service string to the callback stored as
 * the object's user data. Every method call gets an empty reply. serve_status_notifier_watcher
 * exports the object at /StatusNotifierWatcher and then requests the well-known name.
 */
#include "status_notifier_watcher.hpp"

#include "base/handles.hpp"

namespace sablo::testing {

namespace {

// Parsed into node info on each serve call; only interfaces[0] is exported.
constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

using OnRegister = std::function<void(const std::string&)>;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer data) {
  // RegisterStatusNotifierHost and any other method get the same empty reply without touching the
  // callback.
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const char* service = nullptr;
    // "&s" borrows the string from params without copying it; the callback receives it converted
    // to std::string.
    g_variant_get(params, "(&s)", &service);
    (*static_cast<OnRegister*>(data))(service);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
  // ProtocolVersion is 0; the only other property, IsStatusNotifierHostRegistered, reads true, so
  // items see a host.
  if (std::string_view(name) == "ProtocolVersion") return g_variant_new_int32(0);
  return g_variant_new_boolean(TRUE);
}

}  // namespace

void serve_status_notifier_watcher(GDBusConnection* bus, std::function<void(const std::string&)> on_register) {
  // Static because the registered object keeps pointing at this vtable for the rest of the
  // process.
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  base::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kWatcherXml, nullptr));
  // The callback is copied to the heap and passed with no free function, so it lives as long as
  // the process, as the header states.
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                    new OnRegister(std::move(on_register)), nullptr, nullptr);
  // No acquired or lost callbacks are given, so the outcome of the name request is not reported
  // here.
  g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                               nullptr, nullptr);
}

}  // namespace sablo::testing
