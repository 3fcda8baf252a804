/*
 * Serves one D-Bus object on a private GLib main context. The constructor connects to the given
 * bus address, registers the first interface of the introspection XML at the path, requests the
 * name, then starts a thread that runs a main loop on that context. The connection was created
 * while that context was thread-default, so its calls are dispatched on the loop thread. There
 * on_method passes each call to the callback and replies with no value. The destructor quits the
 * loop and joins the thread.
 */
#include "bus_object.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>

#include <stdexcept>
#include <thread>

namespace sablo::test {

namespace {

struct NodeRelease {
  // This deleter lets unique_ptr release the node info through its GLib unref.
  void operator()(GDBusNodeInfo* node) const { g_dbus_node_info_unref(node); }
};

}  // namespace

struct BusObject::Impl {
  OnCall on_call;
  base::GMainContextPtr context;
  base::GObjectPtr<GDBusConnection> connection;
  std::unique_ptr<GDBusNodeInfo, NodeRelease> node;
  base::GMainLoopPtr loop;
  std::thread thread;

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<Impl*>(self)->on_call(method, parameters);
    // The reply is sent only after on_call returns, so a caller making a synchronous call waits
    // for the callback.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
};

BusObject::BusObject(const std::string& bus_address, const std::string& name, const std::string& path,
                     const std::string& introspection, OnCall on_call)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_call = std::move(on_call);
  impl_->context.reset(g_main_context_new());
  // A GDBus connection takes the thread-default context current at its creation, so pushing first
  // ties its dispatch to the context the loop thread runs.
  g_main_context_push_thread_default(impl_->context.get());
  impl_->connection.reset(g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  if (!impl_->connection) {
    // Popping before the throw restores the constructing thread's previous default context.
    g_main_context_pop_thread_default(impl_->context.get());
    throw std::runtime_error("cannot connect to the bus");
  }
  impl_->node.reset(g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr));
  // The vtable is static so it outlives the registration. The user data is impl_.get(), which
  // stays put because Impl lives behind a unique_ptr.
  static const GDBusInterfaceVTable vtable = {&Impl::on_method, nullptr, nullptr, {}};
  g_dbus_connection_register_object(impl_->connection.get(), path.c_str(), impl_->node->interfaces[0], &vtable,
                                    impl_.get(), nullptr, nullptr);
  base::GVariantPtr owned(g_dbus_connection_call_sync(impl_->connection.get(), "org.freedesktop.DBus",
                                                      "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  // Popped before the name check can throw, so every path leaves the constructing thread's context
  // as it was.
  g_main_context_pop_thread_default(impl_->context.get());
  if (!owned) throw std::runtime_error("cannot own the name " + name);
  impl_->loop.reset(g_main_loop_new(impl_->context.get(), FALSE));
  // The lambda captures the raw Impl pointer. That is sound because the destructor joins the
  // thread before impl_ is freed.
  impl_->thread = std::thread([impl = impl_.get()] {
    g_main_context_push_thread_default(impl->context.get());
    g_main_loop_run(impl->loop.get());
    g_main_context_pop_thread_default(impl->context.get());
  });
}

BusObject::~BusObject() {
  // The loop quits before the join, or the join would never return. The Impl members are destroyed
  // only after it.
  g_main_loop_quit(impl_->loop.get());
  impl_->thread.join();
}

// `parameters` is the call's argument tuple. Each child of argument `index` is copied into a
// std::string, and GVariantPtr releases the references that g_variant_get_child_value returns.
std::vector<std::string> string_list(GVariant* parameters, std::size_t index) {
  base::GVariantPtr list(g_variant_get_child_value(parameters, index));
  std::vector<std::string> strings;
  for (gsize i = 0; i < g_variant_n_children(list.get()); ++i) {
    base::GVariantPtr item(g_variant_get_child_value(list.get(), i));
    strings.emplace_back(g_variant_get_string(item.get(), nullptr));
  }
  return strings;
}

}  // namespace sablo::test
