/*
 * Opens an address with the desktop's default handler through GIO, but only for the http, https
 * and mailto schemes; anything else is refused, with the address in the error.
 */
#include "appshell/open_uri.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>

namespace appshell {

std::expected<void, std::string> open_in_browser(std::string_view uri) {
  std::string text(uri);
  base::GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
  // A null scheme, meaning none could be parsed, becomes the empty name and is refused.
  std::string_view name = scheme ? scheme.get() : "";
  if (name != "http" && name != "https" && name != "mailto")
    return std::unexpected("refusing to open an address that is not http, https or mailto: " + text);
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw)) {
    base::GErrorPtr error(raw);
    // The GError is owned by GErrorPtr, and its message is copied into the returned string.
    return std::unexpected(std::string(error->message));
  }
  return {};
}

}  // namespace appshell
