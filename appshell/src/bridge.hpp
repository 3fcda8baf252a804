#pragma once
// The page-to-program channel: the injected bridge script and the message handler that turns each
// message into an invoke whose answer settles the page's promise.

#include "appshell/config.hpp"
#include "appshell/invoke.hpp"
#include "base/handles.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace appshell {

struct BridgeCall {
  std::string command;
  nlohmann::json args;  // always an object
  bool own_origin;      // the sending page belongs to the application
  Responder responder;
};

// `post` runs work on the main thread: answers may come from any thread, the page's values only there.
[[nodiscard]] base::GObjectPtr<WebKitUserContentManager> make_bridge(const PageNames& names,
                                                                     const nlohmann::json& services,
                                                                     std::function<void(std::function<void()>)> post,
                                                                     std::function<void(BridgeCall)> on_call,
                                                                     std::function<bool()> page_is_own);

}  // namespace appshell
