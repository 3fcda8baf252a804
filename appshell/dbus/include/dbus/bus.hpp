#pragma once
// The few session-bus calls that the single-instance guard and the tray icon share.

#include "base/handles.hpp"

#include <gio/gio.h>
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

namespace appshell::dbus {

using Connection = base::GObjectPtr<GDBusConnection>;

// The process's shared session-bus connection (the one libdbusmenu uses too).
[[nodiscard]] std::expected<Connection, std::string> session_bus();

enum class NameOwnership { Owned, TakenByAnother };

// Asks the bus for `name` without queueing behind its current owner.
[[nodiscard]] std::expected<NameOwnership, std::string> request_name(GDBusConnection* bus, const std::string& name);

// The user that runs the connection `name`; none when the bus cannot tell.
[[nodiscard]] std::optional<uid_t> name_owner_user(GDBusConnection* bus, const std::string& name);

// The process that owns `name` now; none when nobody does.
[[nodiscard]] std::optional<pid_t> name_owner_process(GDBusConnection* bus, const std::string& name);

// The text of a GError, which it releases.
[[nodiscard]] std::string take_error(GError* error);

}  // namespace appshell::dbus
