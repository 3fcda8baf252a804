/*
 * Publishes a tray icon as a StatusNotifierItem on the session bus. create_tray_icon registers the
 * item object and its dbusmenu menu, takes a bus name made from the process id, and watches for
 * the watcher service, registering with it each time it appears. Property reads are answered from
 * the TrayIcon's picture and the app's identifier. Method calls become TrayIconEvents passed to
 * the app's handler. A numbered asynchronous query tracks whether the watcher reports a host and
 * throws away stale answers, and tray_host_registered reads the result.
 */
#include "appshell/tray.hpp"

#include "appshell/app.hpp"
#include "dbus/bus.hpp"
#include "tray_menu.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace appshell {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kHostProperty = "IsStatusNotifierHostRegistered";
// Introspection data for the item's interface, listing the properties, methods and signals it
// answers. Only its first interface is registered.
constexpr const char* kIntrospection = R"(<node><interface name='org.kde.StatusNotifierItem'>
<property name='Category' type='s' access='read'/><property name='Id' type='s' access='read'/>
<property name='Title' type='s' access='read'/><property name='Status' type='s' access='read'/>
<property name='WindowId' type='i' access='read'/><property name='IconName' type='s' access='read'/>
<property name='IconPixmap' type='a(iiay)' access='read'/><property name='OverlayIconName' type='s' access='read'/>
<property name='AttentionIconName' type='s' access='read'/><property name='AttentionMovieName' type='s' access='read'/>
<property name='ToolTip' type='(sa(iiay)ss)' access='read'/><property name='ItemIsMenu' type='b' access='read'/>
<property name='Menu' type='o' access='read'/>
<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
<method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>
<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>
<signal name='NewStatus'><arg name='status' type='s'/></signal>
</interface></node>)";

// Shared by every callback below through their user-data pointer.
struct StatusNotifierItem {
  App* app = nullptr;
  TrayIcon tray;
  dbus::Connection bus;
  std::string service;
  std::unique_ptr<TrayMenu> menu;
  // What the watcher last said of its hosts; false while there is no watcher.
  bool host_registered = false;
  // Counts the questions asked, so that only the answer to the latest one counts.
  unsigned host_question = 0;
};

// A heap token for one asynchronous Get. The answer callback frees it and compares its number with
// the item's counter.
struct HostQuestion {
  StatusNotifierItem* item;
  unsigned number;
};

// The item's pixmap format: rows of 32-bit ARGB in network byte order.
GVariant* pixmap_of(const RgbaImage& icon) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  // A malformed image gives an empty pixmap list. For example, a 16x16 icon with any size other
  // than 1024 bytes is left out.
  if (icon.width > 0 && icon.height > 0 && icon.pixels.size() == std::size_t(icon.width) * icon.height * 4) {
    std::vector<std::uint8_t> argb(icon.pixels.size());
    // Moves alpha from the last byte to the first: the bytes r,g,b,a become a,r,g,b.
    for (std::size_t i = 0; i < icon.pixels.size(); i += 4) {
      argb[i] = icon.pixels[i + 3];
      argb[i + 1] = icon.pixels[i];
      argb[i + 2] = icon.pixels[i + 1];
      argb[i + 3] = icon.pixels[i + 2];
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", icon.width, icon.height, bytes);
  }
  return g_variant_builder_end(&pixmaps);
}

GVariant* get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                       gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  std::string_view property = name;
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  if (property == "Id") return g_variant_new_string(item->app->config().identity.identifier.c_str());
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "WindowId") return g_variant_new_int32(0);
  if (property == "IconPixmap") return pixmap_of(item->tray.icon);
  // An empty tooltip: no icon name, no pixmaps, and an empty title and text.
  if (property == "ToolTip") return g_variant_new("(sa(iiay)ss)", "", nullptr, "", "");
  // A host shows the menu on its own for the right button and calls Activate for the left one.
  if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (property == "Menu") return g_variant_new_object_path(kMenuPath);
  // Every other property read, such as Title, IconName or OverlayIconName, gets an empty string.
  return g_variant_new_string("");  // no title, no named icons
}

void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  std::string_view name = method;
  // Starts as a left-button release; ContextMenu and SecondaryActivate change the button below.
  TrayIconEvent event{TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left, TrayIconEvent::ButtonState::Up};
  // Scroll is the only method without the (ii) position arguments.
  bool is_click = name != "Scroll";
  if (is_click) g_variant_get(parameters, "(ii)", &event.x, &event.y);
  if (name == "ContextMenu") event.button = TrayIconEvent::Button::Right;
  if (name == "SecondaryActivate") event.button = TrayIconEvent::Button::Middle;
  // The call is answered before the handler runs, so the host's reply does not depend on
  // application code.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The host reports a click once it is over: the button was released.
  if (!is_click || !item->tray.on_icon_event) return;
  // An exception from the handler is reported here and stopped, so it never unwinds into GDBus's C
  // callback.
  try {
    item->tray.on_icon_event(*item->app, event);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the tray click was not handled: %s\n", error.what());
  }
}

void on_host_answer(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes ownership of the token, so it is freed on every return path.
  std::unique_ptr<HostQuestion> question(static_cast<HostQuestion*>(data));
  base::GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
  // A newer question was asked, or the watcher vanished, after this one, so this answer is stale.
  if (question->number != question->item->host_question) return;
  base::GVariantPtr value;
  if (reply) {
    GVariant* inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    value.reset(inner);
  }
  // A failed call, a missing value or a value that is not a boolean all count as no host.
  question->item->host_registered =
      value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

void ask_for_host(StatusNotifierItem& item) {
  // Each call raises host_question, so only the answer to this call will be accepted.
  g_dbus_connection_call(item.bus.get(), kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcher, kHostProperty), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                         -1, nullptr, on_host_answer, new HostQuestion{&item, ++item.host_question});
}

// Watchers tell of a host that comes or goes with StatusNotifierHostRegistered and ...Unregistered, some
// also with PropertiesChanged; either way the property is read again.
void on_watcher_signal(GDBusConnection*, const char*, const char*, const char* interface, const char* signal, GVariant*,
                       gpointer data) {
  const std::string_view name = signal;
  // Signals on the Properties interface always lead to a new read. On the watcher interface, only
  // the host register and unregister signals do.
  if (std::string_view(interface) == kWatcher && name != "StatusNotifierHostRegistered" &&
      name != "StatusNotifierHostUnregistered")
    return;
  ask_for_host(*static_cast<StatusNotifierItem*>(data));
}

void on_watcher_appeared(GDBusConnection* bus, const char*, const char*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  // Asked before the item registers: the answer is in by the time the host shows the icon.
  ask_for_host(*item);
  // No reply is awaited, and the result of the registration is not read.
  g_dbus_connection_call(bus, kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", item->service.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  // Raising the counter makes any answer still on its way stale.
  ++item->host_question;
  item->host_registered = false;
}

}  // namespace

std::expected<void, std::string> create_tray_icon(App& app, TrayIcon tray) {
  auto bus = dbus::session_bus();
  if (!bus) {
    std::fprintf(stderr, "no session bus, so no tray icon: %s\n", bus.error().c_str());
    // Without a session bus the app runs with no tray icon, and this does not count as an error.
    return {};
  }
  auto& item = app.manage<StatusNotifierItem>();
  item.app = &app;
  item.tray = std::move(tray);
  item.bus = std::move(*bus);
  // For example, process 4242 takes "org.kde.StatusNotifierItem-4242-1".
  item.service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";

  // Menu choices reach the app's on_menu_event, when one is set, with the chosen item's id.
  item.menu = std::make_unique<TrayMenu>(kMenuPath, item.tray.menu, [&item](const std::string& id) {
    if (item.tray.on_menu_event) item.tray.on_menu_event(*item.app, MenuEvent{id});
  });

  static const GDBusInterfaceVTable vtable{on_method_call, get_property, nullptr, {}};
  base::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  GError* error = nullptr;
  // The item's pointer is the user data for both the method and the property callbacks.
  if (!g_dbus_connection_register_object(item.bus.get(), kItemPath, node->interfaces[0], &vtable, &item, nullptr,
                                         &error))
    return std::unexpected(dbus::take_error(error));
  auto owned = dbus::request_name(item.bus.get(), item.service);
  if (!owned) return std::unexpected(owned.error());
  // Any outcome other than owning the name outright makes creation fail.
  if (*owned != dbus::NameOwnership::Owned)
    return std::unexpected("the tray icon's bus name " + item.service + " is taken");
  // Subscribed on both interfaces, because watchers differ in which signals they emit.
  for (const char* interface : {kWatcher, "org.freedesktop.DBus.Properties"}) {
    g_dbus_connection_signal_subscribe(item.bus.get(), kWatcher, interface, nullptr, kWatcherPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, &item, nullptr);
  }
  // Registers now if a host runs, and again whenever one starts.
  g_bus_watch_name_on_connection(item.bus.get(), kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                 on_watcher_vanished, &item, nullptr);
  return {};
}

bool tray_host_registered(App& app) {
  // False when no tray item was created, for example when there was no session bus.
  const auto* item = app.find_state<StatusNotifierItem>();
  return item && item->host_registered;
}

}  // namespace appshell
