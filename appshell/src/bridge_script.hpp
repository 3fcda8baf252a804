#pragma once
// The page's half of the bridge: its script, injected into the application's top frames before any page
// script runs, with the page names, the services' configuration and the key that only it knows.

#include "appshell/config.hpp"

#include <nlohmann/json.hpp>

#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace appshell {

// Adds the script to `manager` under a fresh random key, which it returns: a message that does not carry
// it comes from a frame that the script never reached.
std::string add_bridge_script(WebKitUserContentManager* manager, const PageNames& names,
                              const nlohmann::json& services);

}  // namespace appshell
