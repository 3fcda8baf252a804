/*
 * Collects one message for each missing desktop facility: first a Secret Service that answers on
 * the session bus, then a default handler for https. An empty vector means both are present.
 */
#include "platform_needs.hpp"

#include "base/handles.hpp"
#include "credentials/secret_service.hpp"

#include <gio/gio.h>

namespace sablo {

std::vector<std::string> missing_platform_needs() {
  std::vector<std::string> lines;
  if (auto answers = credentials::secret_service_answers(); !answers) {
    lines.push_back("no Secret Service answers on the session bus (" + answers.error() +
                    "): signing in keeps its token there and cannot succeed without one, such as gnome-keyring, "
                    "KWallet or KeePassXC");
  }
  if (base::GObjectPtr<GAppInfo> browser(g_app_info_get_default_for_uri_scheme("https")); !browser) {
    lines.push_back(
        "no default web browser is set (nothing opens https addresses): signing in opens the "
        "website in it and cannot succeed without one");
  }
  return lines;
}

}  // namespace sablo
