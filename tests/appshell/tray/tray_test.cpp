#include "appshell/tray.hpp"

#include "recording_app.hpp"
#include "status_notifier_watcher.hpp"
#include "test_bus.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::TrayIconEvent;
using sablo::testing::call;
using sablo::testing::spin_until;

// Plays the desktop's tray host: the watcher that items register with, and the panel that calls them.
struct TrayHost {
  // A connection separate from the app's, so the host reaches the item as another peer would.
  base::GObjectPtr<GDBusConnection> bus = sablo::testing::other_connection();
  // Stays empty until the item registers with the watcher; the tests poll it.
  std::string item_service;

  TrayHost() {
    sablo::testing::serve_status_notifier_watcher(bus.get(), [this](const std::string& s) { item_service = s; });
  }

  // Properties.Get answers (v), and g_variant_get with "(v)" hands back a new reference that the
  // returned pointer owns. Returns null when the call fails.
  base::GVariantPtr item_property(const char* name) {
    auto reply = call(bus.get(), item_service.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return base::GVariantPtr(value);
  }

  // Item methods take click coordinates; the values 5 and 7 are arbitrary.
  void click(const char* method) {
    call(bus.get(), item_service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
         g_variant_new("(ii)", 5, 7));
  }

  // Top-level menu entries: id and label.
  std::vector<std::pair<int, std::string>> menu(const std::string& menu_path) {
    // Asks for the layout from root id 0 at unlimited depth (-1), with no property filter. The
    // reply's second child is the root layout, whose third child is the array of boxed child
    // items.
    auto reply = call(bus.get(), item_service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    std::vector<std::pair<int, std::string>> entries;
    if (!reply) return entries;
    base::GVariantPtr layout(g_variant_get_child_value(reply.get(), 1));
    base::GVariantPtr children(g_variant_get_child_value(layout.get(), 2));
    for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
      base::GVariantPtr boxed(g_variant_get_child_value(children.get(), i));
      base::GVariantPtr child(g_variant_get_variant(boxed.get()));
      gint32 id = 0;
      GVariant* props = nullptr;
      // nullptr skips the child's own children.
      g_variant_get(child.get(), "(i@a{sv}@av)", &id, &props, nullptr);
      base::GVariantPtr owned(props);
      const char* label = "";
      // &s borrows the string from props, which owned keeps alive until emplace_back copies it;
      // the label stays empty when the property is missing.
      g_variant_lookup(props, "label", "&s", &label);
      entries.emplace_back(id, label);
    }
    return entries;
  }

  void choose(const std::string& menu_path, int id) {
    // A dbusmenu Event carries the item id, the event kind, an int32 payload unused here and
    // timestamp 0.
    call(bus.get(), item_service.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  }
};

// Only the first pixel is set, so its byte order after export is easy to check.
appshell::RgbaImage test_icon() {
  appshell::RgbaImage icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  std::uint8_t first[] = {0x10, 0x20, 0x30, 0x40};  // red, green, blue, alpha
  std::copy(std::begin(first), std::end(first), icon.pixels.begin());
  return icon;
}

TEST(TrayIcon, RegistersWithAHostThatStartsLaterAndReportsClicksAndTheMenuChoice) {
  sablo::testing::start_private_session_bus();
  appshell::Config config;
  config.identity.identifier = "app.moravel.companion";
  sablo::testing::RecordingApp app(config);
  std::vector<TrayIconEvent> clicks;
  std::vector<std::string> chosen;
  // The menu has one entry with id quit; the two callbacks record clicks and chosen ids for the
  // checks below.
  ASSERT_TRUE(
      appshell::create_tray_icon(app, {test_icon(),
                                       {{"quit", "Quit", true}},
                                       [&](appshell::App&, const TrayIconEvent& e) { clicks.push_back(e); },
                                       [&](appshell::App&, const appshell::MenuEvent& e) { chosen.push_back(e.id); }}));

  // The host is made only after the icon exists, so the item must register with a watcher that
  // starts later.
  TrayHost host;
  ASSERT_TRUE(spin_until([&] { return !host.item_service.empty(); }));

  auto pixmaps = host.item_property("IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
  base::GVariantPtr owned_bytes(bytes);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  ASSERT_EQ(size, 32u * 32u * 4u);
  // The host sees the pixel as alpha, red, green, blue, so the app's RGBA bytes are reordered on
  // export.
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 4), (std::vector<std::uint8_t>{0x40, 0x10, 0x20, 0x30}));
  EXPECT_FALSE(g_variant_get_boolean(host.item_property("ItemIsMenu").get()));

  // Activate must arrive as a left-button release click, and ContextMenu as a right-button event.
  host.click("Activate");
  host.click("ContextMenu");
  ASSERT_TRUE(spin_until([&] { return clicks.size() == 2; }));
  EXPECT_EQ(clicks[0].button, TrayIconEvent::Button::Left);
  EXPECT_EQ(clicks[0].state, TrayIconEvent::ButtonState::Up);
  EXPECT_EQ(clicks[0].kind, TrayIconEvent::Kind::Click);
  EXPECT_EQ(clicks[1].button, TrayIconEvent::Button::Right);

  std::string menu_path = g_variant_get_string(host.item_property("Menu").get(), nullptr);
  std::vector<std::pair<int, std::string>> entries;
  // The menu may be exported after the item, so the layout is polled until it has entries.
  ASSERT_TRUE(spin_until([&] { return !(entries = host.menu(menu_path)).empty(); }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "Quit");
  host.choose(menu_path, entries[0].first);
  ASSERT_TRUE(spin_until([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"quit"});
}

// tray_host_registered must be false with no icon and with no watcher. It must then follow each
// change of the watcher's host flag, and become false once the watcher's connection closes.
TEST(TrayIcon, KnowsWhetherAHostIsRegisteredAsTheWatcherSaysAndWhileTheWatcherRuns) {
  sablo::testing::start_private_session_bus();
  appshell::Config config;
  config.identity.identifier = "app.moravel.companion";
  sablo::testing::RecordingApp app(config);
  EXPECT_FALSE(appshell::tray_host_registered(app)) << "no tray icon yet";
  ASSERT_TRUE(appshell::create_tray_icon(app, {test_icon(), {{"quit", "Quit", true}}, {}, {}}));
  EXPECT_FALSE(appshell::tray_host_registered(app)) << "no watcher";

  // A panel without a tray: the watcher runs, no host is registered; then one comes, leaves, comes again.
  auto bus = sablo::testing::other_connection();
  int answers = 0;
  auto& watcher = sablo::testing::serve_status_notifier_watcher(
      bus.get(), [](const std::string&) {}, false);
  // Counts the app's queries of the host flag; one answer shows the app has asked before the first
  // check.
  watcher.on_host_asked = [&](bool) { ++answers; };
  ASSERT_TRUE(spin_until([&] { return answers == 1; }));
  EXPECT_FALSE(appshell::tray_host_registered(app));
  watcher.set_host_registered(true);
  ASSERT_TRUE(spin_until([&] { return appshell::tray_host_registered(app); }));
  watcher.set_host_registered(false);
  ASSERT_TRUE(spin_until([&] { return !appshell::tray_host_registered(app); }));
  watcher.set_host_registered(true);
  ASSERT_TRUE(spin_until([&] { return appshell::tray_host_registered(app); }));

  // The watcher ends (the panel quits) with its host.
  ASSERT_TRUE(g_dbus_connection_close_sync(bus.get(), nullptr, nullptr));
  // Closing the connection takes the watcher's bus name away, and the app must notice that on its
  // own.
  EXPECT_TRUE(spin_until([&] { return !appshell::tray_host_registered(app); }));
}

}  // namespace
