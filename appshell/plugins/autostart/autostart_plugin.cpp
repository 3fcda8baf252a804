/*
 * Turns launching at login on and off through a desktop entry, named after the application's
 * identifier, in the autostart folder under the user's config home. Each command works out that
 * path, acts on it and settles the page's promise with null, a boolean or the error text. The
 * arguments given to make_autostart_plugin are written into every entry that enable writes.
 */
#include "appshell/plugins/autostart.hpp"

#include "appshell/app.hpp"
#include "appshell/atomic_file.hpp"
#include "appshell/desktop_entry.hpp"
#include "appshell/paths.hpp"
#include "base/os_error.hpp"

namespace appshell {

namespace {

std::expected<std::filesystem::path, std::string> entry_path(const App& app) {
  auto base = config_home();
  if (!base) return base;
  return *base / "autostart" / (app.config().identity.identifier + ".desktop");
}

// Each argument goes through exec_argument, and the results are joined with single spaces; no
// arguments give an empty tail.
std::string command_tail(const std::vector<std::string>& args) {
  std::string tail;
  for (const auto& arg : args) tail += (tail.empty() ? "" : " ") + exec_argument(arg);
  return tail;
}

std::expected<nlohmann::json, std::string> enable(const App& app, const std::vector<std::string>& args) {
  auto path = entry_path(app);
  if (!path) return std::unexpected(path.error());
  auto program = executable_path();
  if (!program) return std::unexpected(program.error());
  DesktopEntry entry{
      app.config().identity.product_name, program->string(), command_tail(args), {}, app.config().icon.name};
  if (auto written = write_file_atomically(*path, desktop_entry_text(entry)); !written)
    return std::unexpected(written.error());
  return nlohmann::json();
}

std::expected<nlohmann::json, std::string> disable(const App& app) {
  auto path = entry_path(app);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // Removing an entry that is not there reports no error, so disabling twice succeeds.
  std::filesystem::remove(*path, ec);
  if (ec) return std::unexpected(base::os_error_text(ec));
  return nlohmann::json();
}

std::expected<nlohmann::json, std::string> is_enabled(const App& app) {
  auto path = entry_path(app);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // A failed check counts as not enabled, since exists returns false when it sets ec.
  return std::filesystem::exists(*path, ec);
}

void settle(Invoke& invoke, const std::expected<nlohmann::json, std::string>& result) {
  result ? invoke.responder.resolve(*result) : invoke.responder.reject(result.error());
}

}  // namespace

Plugin make_autostart_plugin(std::vector<std::string> args) {
  Plugin plugin{.name = "autostart"};
  // The launch arguments are copied into the command once, so every enable writes the same tail.
  plugin.commands["enable"] = [args](App& app, Invoke& invoke, const auto&) { settle(invoke, enable(app, args)); };
  plugin.commands["disable"] = [](App& app, Invoke& invoke, const auto&) { settle(invoke, disable(app)); };
  plugin.commands["is_enabled"] = [](App& app, Invoke& invoke, const auto&) { settle(invoke, is_enabled(app)); };
  return plugin;
}

}  // namespace appshell
