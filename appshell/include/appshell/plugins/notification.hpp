#pragma once
// The notification plugin "notification", over org.freedesktop.Notifications on the session bus:
//   notify {options: {title, body?}} -> null
//   is_permission_granted {} -> true;  request_permission {} -> "granted";  permission_state {} -> "granted"
// (The page's own origin is the only caller, so permission is always granted.)

#include "appshell/plugin.hpp"

#include <expected>
#include <string>

namespace appshell {

[[nodiscard]] Plugin make_notification_plugin();

// Shows one notification; blocks for the bus round trip, so call it off the main thread. The title and
// body are plain text: the body's markup characters are escaped for a server that reads bodies as markup
// (it lists "body-markup" among its capabilities), and sent as they are to one that shows plain text.
[[nodiscard]] std::expected<void, std::string> send_notification(const std::string& app_name, const std::string& title,
                                                                 const std::string& body);

}  // namespace appshell
