// The capability of the window "main" as built into the program.
#include "app_context/app_context.hpp"
#include "app_context/built_in_config.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using appshell::CallOrigin;

// Every shell command that pages of "main" may call, by plugin.
const std::vector<std::pair<std::string, std::string>> kAllowedByPlugin{
    {"app", "name version appshell_version"},
    {"autostart", "disable enable is_enabled"},
    {"clipboard-manager", "write_text"},
    {"deep-link", "get_current"},
    {"dialog", "ask confirm message open save"},
    {"event", "emit emit_to listen unlisten"},
    {"http", "fetch fetch_cancel fetch_read_body fetch_send"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu set_as_windows_menu_for_nsapp "
     "set_checked set_enabled set_icon set_text text"},
    {"notification",
     "batch cancel check_permissions create_channel delete_channel get_active get_pending is_permission_granted "
     "list_channels notify permission_state register_action_types register_listener remove_active "
     "request_permission show"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", "exit restart"},
    {"resources", "close"},
    {"shell", "open"},
    {"store", "clear delete entries get get_store has keys length load reload reset save set values"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu set_show_menu_on_left_click "
     "set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools set_webview_size webview_position webview_size"},
    {"window-state", "filename restore_state save_window_state"},
    {"window",
     "available_monitors close current_monitor cursor_position get_all_windows hide inner_position inner_size "
     "internal_toggle_maximize is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable "
     "is_maximized is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point "
     "outer_position outer_size primary_monitor scale_factor set_maximizable set_resizable set_size "
     "start_dragging theme title unmaximize unminimize"},
};

// Splits each plugin's space-separated list and prefixes every word, e.g. {"shell", "open"} gives
// "plugin:shell|open". The set sorts the names and drops duplicates, so comparing with it ignores
// the order of the lists.
std::set<std::string> allowed_names() {
  std::set<std::string> names;
  for (const auto& [plugin, commands] : kAllowedByPlugin) {
    std::istringstream words(commands);
    for (std::string command; words >> command;) names.insert("plugin:" + plugin + "|" + command);
  }
  return names;
}

// The app context is built once, on first use, and shared by all tests here; each call reads the
// capability from its config.
const appshell::Capability& capability() {
  static const auto context = sablo::build_app_context();
  return context.value().config.capability;
}

// The refused list below varies these fields. A false flag stands for a page of another origin,
// and "other" in both labels for a window other than main.
const CallOrigin kOwnPage{"main", "main", true};

// Collects the keys of the built-in document's "commands" object. The count also pins 148, so a
// command added to both that document and kAllowedByPlugin still makes the test fail.
TEST(MainCapability, ListsExactlyTheAllowedCommands) {
  const auto document = nlohmann::json::parse(sablo::built_in_capability_json());
  std::set<std::string> listed;
  for (const auto& [name, grants] : document["commands"].items()) listed.insert(name);
  EXPECT_EQ(listed, allowed_names());
  EXPECT_EQ(listed.size(), 148U);
}

TEST(MainCapability, AllowsEveryListedCommandToOurOwnPagesInMain) {
  for (const auto& name : allowed_names()) {
    const auto checked = capability().check(name, kOwnPage);
    EXPECT_TRUE(checked) << checked.error();
    // Only the http commands come back with a scope attached; every other allowed command passes
    // with none.
    EXPECT_EQ(checked && checked->has_value(), name.starts_with("plugin:http|")) << name;
  }
}

// The allow list is built by concatenating string literals with the two host macros, giving one
// wildcard-subdomain https pattern for each.
TEST(MainCapability, GivesTheFourHttpCommandsTheAllowList) {
  const auto allow_list =
      nlohmann::json::array({{{"url", "https://*." SABLO_MORAVEL_DOMAIN}}, {{"url", "https://*." SABLO_DEV_HOST}}});
  for (const char* name :
       {"plugin:http|fetch", "plugin:http|fetch_cancel", "plugin:http|fetch_read_body", "plugin:http|fetch_send"}) {
    // value() unwraps the successful check. The ASSERT stops the case before an empty scope would
    // be dereferenced.
    const auto scope = capability().check(name, kOwnPage).value();
    ASSERT_TRUE(scope) << name;
    EXPECT_EQ(scope->allow, allow_list) << name;
    EXPECT_EQ(scope->deny, nlohmann::json::array()) << name;
  }
}

// Matching is exact. A different letter case in the plugin or command, or a trailing space, is
// refused. An allowed command is refused from another origin or another window, and a bare command
// with no plugin prefix is refused too.
TEST(MainCapability, RefusesEverythingElseWithTheAclText) {
  struct Refused {
    std::string name;
    CallOrigin origin;
  };
  const std::vector<Refused> refused{
      {"plugin:window|destroy", kOwnPage},
      {"plugin:window|set_title", kOwnPage},
      {"plugin:window|show", kOwnPage},
      {"plugin:window|set_focus", kOwnPage},
      {"plugin:window|center", kOwnPage},
      {"plugin:fs|read_file", kOwnPage},
      {"plugin:opener|open_url", kOwnPage},
      {"plugin:Window|hide", kOwnPage},
      {"plugin:window|Hide", kOwnPage},
      {"plugin:window|hide ", kOwnPage},
      {"plugin:window|hide", {"main", "main", false}},  // a page of another origin
      {"plugin:shell|open", {"main", "main", false}},
      {"plugin:window|hide", {"other", "other", true}},  // a window other than main
      {"set_appearance", kOwnPage},                      // own commands are not the capability's
  };
  for (const auto& [name, origin] : refused) {
    const auto checked = capability().check(name, origin);
    // ASSERT rather than EXPECT, so that error() is never read from a successful result.
    ASSERT_FALSE(checked) << name;
    EXPECT_EQ(checked.error(), "Command " + name + " not allowed by ACL");
  }
}

}  // namespace
