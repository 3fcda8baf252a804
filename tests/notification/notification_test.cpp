/*
 * Runs a Notify-only notification server on the session bus, then drives the notification plugin
 * through ThreadedApp and checks what reached the server. Permission queries all report granted,
 * notify sends the configured product name as app, the title as summary and the body with markup
 * characters escaped, and a notify without a title is rejected without reaching the bus.
 */
#include "appshell/plugins/notification.hpp"

#include "threaded_app.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using nlohmann::json;

// A notification server on the test's own session bus that records every Notify call.
class NotificationServer {
 public:
  NotificationServer() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    EXPECT_TRUE(bus_) << (error ? error->message : "");
    // Declares Notify with the argument types on_call unpacks, seven in and one uint32 out, so
    // calls to it are dispatched here.
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
        "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
        "</method></interface></node>",
        nullptr);
    // Static because the registration keeps using the table; only the method-call slot is filled.
    static const GDBusInterfaceVTable vtable = {&NotificationServer::on_call, nullptr, nullptr, {}};
    // this is passed as user data and cast back in on_call.
    id_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this,
                                            nullptr, nullptr);
    g_dbus_node_info_unref(info);
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    // Method calls are dispatched in the default main context; run it on a thread of its own.
    loop_ = g_main_loop_new(nullptr, FALSE);
    thread_ = std::thread([this] { g_main_loop_run(loop_); });
  }
  // The loop is stopped and its thread joined before the object is unregistered, so no call is
  // handled while the server is torn down.
  ~NotificationServer() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_dbus_connection_unregister_object(bus_, id_);
    g_object_unref(bus_);
  }
  // Returns a copy under the lock, since on_call appends from the loop thread.
  std::vector<json> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer self) {
    const char *app, *icon, *summary, *body;
    guint32 replaces;
    gint32 expiry;
    GVariantIter *actions, *hints;
    // &s borrows strings from params for this call only; the array and dict iterators are owned
    // and freed next.
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &expiry);
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    auto* server = static_cast<NotificationServer*>(self);
    {
      std::lock_guard lock(server->mutex_);
      server->calls_.push_back({{"app", app}, {"summary", summary}, {"body", body}});
    }
    // Every call is answered with notification id 1.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
  }

  GDBusConnection* bus_ = nullptr;
  guint id_ = 0;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<json> calls_;
};

TEST(Notification, SendsPlainTextTitleAndEscapedBody) {
  NotificationServer server;
  appshell::Config config;
  config.identity.product_name = "Moravel Sablo";
  sablo::test::ThreadedApp app(config);
  auto plugin = appshell::make_notification_plugin();
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "is_permission_granted")), true);
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "request_permission")), "granted");
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "permission_state")), "granted");
  sablo::test::value_of(app.call(
      plugin, "notify", {{"options", {{"title", "Download Complete"}, {"body", "<b>A & B</b> has been downloaded successfully"}}}}));
  // A notify without a title is rejected; the single recorded call shows it never reached the
  // server.
  EXPECT_FALSE(app.call(plugin, "notify", {{"options", {{"body", "no title"}}}})["ok"]);
  auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], json({{"app", "Moravel Sablo"},
                            {"summary", "Download Complete"},
                            {"body", "&lt;b&gt;A &amp; B&lt;/b&gt; has been downloaded successfully"}}));
}

}  // namespace
