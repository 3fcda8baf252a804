/*
 * Keeps one running instance per app identifier on the session bus. Setup waits out a restarting
 * predecessor, then registers a SecondLaunch object at a path derived from the identifier, then
 * requests the identifier as bus name. If another process owns the name, this process sends it its
 * arguments and working folder and exits; the owner's on_method_call accepts only the same user's
 * calls and passes the launch to the handler. Without a session bus, setup succeeds with no guard.
 */
#include "appshell/plugins/single_instance.hpp"

#include "appshell/app.hpp"
#include "appshell/launch_args.hpp"
#include "dbus/bus.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace appshell {

namespace {

constexpr const char* kInterface = "org.appshell.SingleInstance";
constexpr const char* kIntrospection =
    "<node><interface name='org.appshell.SingleInstance'><method name='SecondLaunch'>"
    "<arg type='aay' name='args' direction='in'/><arg type='ay' name='cwd' direction='in'/>"
    "</method></interface></node>";
constexpr auto kRestartWait = std::chrono::seconds(10);

// Kept alive by app.manage, since its address is the user data of the registered object and it
// owns the connection.
struct Guard {
  App* app = nullptr;
  SecondInstanceHandler on_second_instance;
  dbus::Connection bus;
};

// Object path elements allow only letters, digits and '_': "com.example.My-App" becomes
// "/com/example/My_App".
std::string object_path_of(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.')
      c = '/';
    else if (!g_ascii_isalnum(c) && c != '/')
      c = '_';
  }
  return path;
}

// With an error code, current_path does not throw; on failure the folder sent is "".
std::string working_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

void on_method_call(GDBusConnection* bus, const char* sender, const char*, const char*, const char*,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  // data is the Guard that set_up registered with the object.
  auto* guard = static_cast<Guard*>(data);
  // What a launch hands over reaches the page (a deep link may carry a secret): only our own user's launches count.
  if (dbus::name_owner_user(bus, sender) != ::getuid()) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                               "not a launch of this user");
    return;
  }
  // The arguments (aay ay) arrive as byte strings, so no encoding is assumed for them or the
  // folder.
  base::GVariantPtr list(g_variant_get_child_value(parameters, 0));
  base::GVariantPtr cwd(g_variant_get_child_value(parameters, 1));
  std::vector<std::string> args;
  for (gsize i = 0, n = g_variant_n_children(list.get()); i < n; ++i) {
    base::GVariantPtr arg(g_variant_get_child_value(list.get(), i));
    args.emplace_back(g_variant_get_bytestring(arg.get()));
  }
  // Answer first: the second process only waits to learn that its arguments arrived.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // An exception must not escape into the GLib C callback, so a failing handler is only logged.
  try {
    guard->on_second_instance(*guard->app, std::move(args), g_variant_get_bytestring(cwd.get()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the second launch was not handled: %s\n", error.what());
  }
}

// After a restart the old process may still hold the name for a moment; claiming it then would make this
// process a second launch of the one that is ending.
void wait_for_restarted_instance(GDBusConnection* bus, const std::string& name) {
  // Only a process started by the process plugin's restart has this variable.
  const char* from = std::getenv(kRestartedFromVariable);
  if (!from) return;
  pid_t old_process = static_cast<pid_t>(std::atoll(from));
  ::unsetenv(kRestartedFromVariable);
  auto deadline = std::chrono::steady_clock::now() + kRestartWait;
  // Polls every 20 ms until the old process no longer owns the name or 10 s pass, then goes on
  // either way.
  while (dbus::name_owner_process(bus, name) == old_process && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

[[noreturn]] void hand_over_and_end(GDBusConnection* bus, const std::string& name, const std::string& path) {
  std::vector<std::string> args = launch_args();
  std::vector<const char*> pointers;
  for (const auto& arg : args) pointers.push_back(arg.c_str());
  // "^aay" needs a NULL-terminated array of strings.
  pointers.push_back(nullptr);
  GError* error = nullptr;
  // A timeout of -1 asks for GDBus's default timeout.
  base::GVariantPtr reply(
      g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), kInterface, "SecondLaunch",
                                  g_variant_new("(^aay^ay)", pointers.data(), working_folder().c_str()), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
  int code = 0;
  // The process exits 1 when the running instance did not answer, 0 when it took the launch.
  if (!reply) {
    std::fprintf(stderr, "cannot hand the launch to the running instance: %s\n", dbus::take_error(error).c_str());
    code = 1;
  }
  std::fflush(nullptr);
  // Nothing of this process was meant to run: no window, no exit hooks.
  ::_exit(code);
}

std::expected<void, std::string> set_up(App& app, SecondInstanceHandler on_second_instance) {
  auto bus = dbus::session_bus();
  // Not fatal: the app runs unguarded.
  if (!bus) {
    std::fprintf(stderr, "no session bus, so no single-instance guard: %s\n", bus.error().c_str());
    return {};
  }
  const std::string& name = app.config().identity.identifier;
  std::string path = object_path_of(name);
  wait_for_restarted_instance(bus->get(), name);

  // The Guard is placed at its final address before registration, because the object keeps a
  // pointer to it.
  auto& guard = app.manage<Guard>(Guard{&app, std::move(on_second_instance), std::move(*bus)});
  // Only method calls are handled; the interface has no properties.
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  GError* error = nullptr;
  base::GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  guint registration = g_dbus_connection_register_object(guard.bus.get(), path.c_str(), node->interfaces[0], &vtable,
                                                         &guard, nullptr, &error);
  if (registration == 0) return std::unexpected(dbus::take_error(error));

  // The object is registered before the name is requested, so a second launch that sees the name
  // finds SecondLaunch already served.
  auto owned = dbus::request_name(guard.bus.get(), name);
  if (!owned) return std::unexpected(owned.error());
  // hand_over_and_end never returns, so only the name's owner goes past this line.
  if (*owned == dbus::NameOwnership::TakenByAnother) hand_over_and_end(guard.bus.get(), name, path);
  return {};
}

}  // namespace

Plugin make_single_instance_plugin(SecondInstanceHandler on_second_instance) {
  Plugin plugin{.name = "single-instance"};
  plugin.setup = [handler = std::move(on_second_instance)](App& app) { return set_up(app, handler); };
  return plugin;
}

}  // namespace appshell
