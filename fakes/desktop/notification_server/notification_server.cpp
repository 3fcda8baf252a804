/*
 * Serves org.freedesktop.Notifications on a connection of its own, opened while the server's main
 * context is pushed as the thread default. Its method calls are therefore dispatched on the thread
 * that runs that context's loop. Notify calls are recorded under the mutex so that calls() can
 * copy them from any thread. The destructor stops the loop from inside it, joins the thread, and
 * only then frees the bus, loop and context.
 */
#include "notification_server.hpp"

#include <gio/gio.h>

#include <mutex>
#include <thread>

namespace sablo::test {

namespace {

// Only Notify, GetCapabilities and GetServerInformation are exported, so GDBus rejects any other
// method before on_call is reached.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "</interface></node>";

}  // namespace

// The context, loop and thread belong together: the loop runs on the context only in the thread,
// and the constructor and the destructor are the only places that touch them from outside it. The
// mutex guards calls and next_id.
struct NotificationServer::Impl {
  std::function<void(const nlohmann::json&)> on_notify;
  std::vector<std::string> capabilities;
  GDBusConnection* bus = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  guint object_id = 0;
  bool owns_name = false;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<nlohmann::json> calls;
  guint next_id = 1;

  // Runs on the server's thread. Any method that is not one of the two queries is taken as Notify,
  // because the introspection admits no others.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      GVariantBuilder names;
      g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
      for (const auto& name : impl->capabilities) g_variant_builder_add(&names, "s", name.c_str());
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &names));
      return;
    }
    if (g_strcmp0(method, "GetServerInformation") == 0) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "sablo", "1", "1.2"));
      return;
    }
    const char *app, *icon, *summary, *body;
    guint32 replaces;
    gint32 expiry;
    GVariantIter *actions, *hints;
    // The &s strings point into params and are copied into the JSON before the call returns. The
    // two iterators are taken only so they can be freed; actions, hints, replaces, icon and expiry
    // are not recorded.
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &expiry);
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    nlohmann::json call = {{"app", app}, {"summary", summary}, {"body", body}};
    guint id;
    {
      // Recording and numbering happen under one lock, so ids follow the order of recording. They
      // count up from 1, one per notification.
      std::lock_guard lock(impl->mutex);
      impl->calls.push_back(call);
      id = impl->next_id++;
    }
    // The callback runs outside the lock, after the call is recorded, so a callback that reads
    // calls() sees its own notification.
    if (impl->on_notify) impl->on_notify(call);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  }
};

NotificationServer::NotificationServer(std::function<void(const nlohmann::json&)> on_notify,
                                       std::vector<std::string> capabilities)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_notify = std::move(on_notify);
  impl_->capabilities = std::move(capabilities);
  impl_->context = g_main_context_new();
  // Pushing the context before the connection is made ties the connection's dispatch, and so
  // on_call, to this context rather than to the default one.
  g_main_context_push_thread_default(impl_->context);
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  impl_->bus = g_dbus_connection_new_for_address_sync(
      address ? address : "",
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (impl_->bus) {
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&Impl::on_call, nullptr, nullptr, {}};
    impl_->object_id = g_dbus_connection_register_object(impl_->bus, "/org/freedesktop/Notifications",
                                                         info->interfaces[0], &vtable, impl_.get(), nullptr, nullptr);
    g_dbus_node_info_unref(info);
    // The request is synchronous, so owns_name is settled before the constructor returns. A failed
    // call leaves it false.
    GVariant* reply =
        g_dbus_connection_call_sync(impl_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      // Only a reply of 1 counts as owning the name; any other reply leaves owns_name false.
      impl_->owns_name = result == 1;
      g_variant_unref(reply);
    }
  }
  // The context is popped before the thread starts, because a thread-default context is per
  // thread; the thread pushes it again for itself.
  g_main_context_pop_thread_default(impl_->context);
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([impl = impl_.get()] {
    g_main_context_push_thread_default(impl->context);
    g_main_loop_run(impl->loop);
    g_main_context_pop_thread_default(impl->context);
  });
}

NotificationServer::~NotificationServer() {
  // Quit from inside the loop: a quit that came before the thread entered g_main_loop_run would be lost.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop, nullptr);
  g_source_attach(quit, impl_->context);
  g_source_unref(quit);
  // The join waits for the idle quit to run. Unregistering and unreffing come after it, so no
  // on_call can still be running on freed state.
  impl_->thread.join();
  if (impl_->bus) {
    g_dbus_connection_unregister_object(impl_->bus, impl_->object_id);
    g_object_unref(impl_->bus);
  }
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

bool NotificationServer::owns_name() const { return impl_->owns_name; }

// Returns a copy taken under the lock, so the caller can read it while new notifications arrive.
std::vector<nlohmann::json> NotificationServer::calls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->calls;
}

}  // namespace sablo::test
