/*
 * Shows desktop notifications through the freedesktop Notifications service on the session bus,
 * and exposes this as the "notification" plugin. notify checks its options on the calling thread,
 * then hands a task holding copies of the values to app.spawn; that task sends and settles the
 * responder. Each send opens the session bus, asks the server for its capabilities, escapes the
 * body only for a markup-reading server and calls Notify. The permission commands answer with
 * fixed values and never ask the user.
 */
#include "appshell/plugins/notification.hpp"

#include "../arguments.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>

namespace appshell {

namespace {

using Json = nlohmann::json;

constexpr int kDefaultExpiry = -1;  // the server's own
// Each of the two synchronous D-Bus calls per notification waits at most 10 s.
constexpr int kCallTimeoutMs = 10000;

// Whether the server reads bodies as markup: only then do markup characters need escaping; a server that
// shows plain text would show the escapes. A server that cannot say is taken to read markup, the safe way.
bool reads_body_markup(GDBusConnection* bus) {
  base::GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  // A failed or timed-out GetCapabilities call counts as reading markup, so the body is escaped.
  if (!reply) return true;
  base::GVariantPtr capabilities(g_variant_get_child_value(reply.get(), 0));
  for (gsize i = 0; i < g_variant_n_children(capabilities.get()); ++i) {
    const char* name = nullptr;
    // "&s" borrows the string inside the variant, valid only while capabilities lives.
    g_variant_get_child(capabilities.get(), i, "&s", &name);
    if (g_strcmp0(name, "body-markup") == 0) return true;
  }
  return false;
}

}  // namespace

std::expected<void, std::string> send_notification(const std::string& app_name, const std::string& title,
                                                   const std::string& body) {
  GError* raw = nullptr;
  // On failure GLib sets raw, which GErrorPtr then owns and frees.
  base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  if (!bus) {
    base::GErrorPtr error(raw);
    return std::unexpected(std::string("notifications are not available: ") + error->message);
  }
  // Only the body is escaped; the title is sent as given.
  base::GCharPtr escaped(reads_body_markup(bus.get())
                             ? g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()))
                             : g_strdup(body.c_str()));
  // Notify's arguments in order: app name, replaces-id 0 for a new notification, empty icon,
  // summary, body, no actions, no hints, expiry; the floating variant is consumed by the call
  // below.
  GVariant* args = g_variant_new("(susss@as@a{sv}i)", app_name.c_str(), 0u, "", title.c_str(), escaped.get(),
                                 g_variant_new_strv(nullptr, 0), g_variant_new("a{sv}", nullptr), kDefaultExpiry);
  base::GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  if (!reply) {
    base::GErrorPtr error(raw);
    return std::unexpected(std::string("notification failed: ") + error->message);
  }
  return {};
}

Plugin make_notification_plugin() {
  Plugin plugin{.name = "notification", .setup = nullptr, .on_event = nullptr, .commands = {}};
  auto& c = plugin.commands;
  // A missing `options` is taken as an empty object; only a present non-object is rejected here,
  // and the body defaults to "".
  c["notify"] = [](App& app, Invoke& invoke, const auto&) {
    Json options = invoke.args.value("options", Json::object());
    if (!options.is_object()) return invoke.responder.reject("missing or invalid argument `options`");
    auto title = text_arg(options, "title");
    if (!title) return invoke.responder.reject(title.error());
    std::string body = options.value("body", std::string());
    // The task captures values, not invoke or options, and settles the captured responder with the
    // send's result.
    app.spawn([name = app.config().identity.product_name, title = *title, body, responder = invoke.responder] {
      auto sent = send_notification(name, title, body);
      sent ? responder.resolve(nullptr) : responder.reject(sent.error());
    });
  };
  // is_permission_granted always resolves true, and both permission commands below always resolve
  // "granted".
  c["is_permission_granted"] = [](App&, Invoke& invoke, const auto&) { invoke.responder.resolve(true); };
  for (const char* name : {"request_permission", "permission_state"})
    c[name] = [](App&, Invoke& invoke, const auto&) { invoke.responder.resolve("granted"); };
  return guard_commands(std::move(plugin));
}

}  // namespace appshell
