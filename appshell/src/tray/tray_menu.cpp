/*
 * Builds a flat dbusmenu tree from the item list and exports it through a DbusmenuServer at the
 * given path. Each entry's activation signal carries a Binding that points back to the Impl and
 * holds the item's id, so a choice reaches on_item with that id. The Impl owns the server, the
 * root and the bindings, which all go when the TrayMenu is destroyed.
 */
#include "tray_menu.hpp"

#include "base/handles.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <cstdio>
#include <exception>
#include <list>

namespace appshell {

namespace {

// dbusmenu labels mark a mnemonic with "_"; a literal one is doubled.
std::string label_of(const std::string& text) {
  std::string label;
  // For example "Save_as" becomes "Save__as", which shows its underscore instead of marking a
  // mnemonic.
  for (char c : text) label += c == '_' ? std::string("__") : std::string(1, c);
  return label;
}

}  // namespace

struct TrayMenu::Impl {
  struct Binding {
    Impl* menu;
    std::string id;
  };
  std::function<void(const std::string&)> on_item;
  std::list<Binding> bindings;  // stable addresses for the signal handlers
  base::GObjectPtr<DbusmenuServer> server;
  base::GObjectPtr<DbusmenuMenuitem> root;

  static void on_activated(DbusmenuMenuitem*, guint, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    try {
      // Exceptions are caught here, so none unwinds through the C signal emission.
      binding->menu->on_item(binding->id);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "the menu choice was not handled: %s\n", error.what());
    }
  }
};

TrayMenu::TrayMenu(const char* object_path, const std::vector<MenuItem>& items,
                   std::function<void(const std::string&)> on_item)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_item = std::move(on_item);
  impl_->server.reset(dbusmenu_server_new(object_path));
  impl_->root.reset(dbusmenu_menuitem_new());
  for (const auto& item : items) {
    base::GObjectPtr<DbusmenuMenuitem> entry(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(entry.get(), DBUSMENU_MENUITEM_PROP_LABEL, label_of(item.text).c_str());
    dbusmenu_menuitem_property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
    auto& binding = impl_->bindings.emplace_back(Impl::Binding{impl_.get(), item.id});
    g_signal_connect(entry.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(Impl::on_activated), &binding);
    dbusmenu_menuitem_child_append(impl_->root.get(), entry.get());
  }
  // The root is set only once every entry has been appended.
  dbusmenu_server_set_root(impl_->server.get(), impl_->root.get());
}

TrayMenu::~TrayMenu() = default;

}  // namespace appshell
