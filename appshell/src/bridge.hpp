#pragma once
// The page-to-program channel: the injected bridge script and the message handler that turns each
// message into an invoke whose answer settles the page's promise.

#include "appshell/config.hpp"
#include "appshell/invoke.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace appshell {

struct BridgeCall {
  std::string command;
  nlohmann::json args;  // always an object
  bool own_origin;      // the sending page belongs to the application
  Responder responder;
};

// The channel of one web view. Main thread only, but for the responders it hands out, which may settle and
// end on any thread: each answer goes to the main thread, where its reply is built and sent while the reply
// is still pending, and dropped otherwise. A message's calls are routed in their order in slices of the main
// loop's time, so that a turn of a million calls never holds the window for long.
class Bridge {
 public:
  // `post` runs work on the main thread: answers may come from any thread, the page's values only there.
  Bridge(const PageNames& names, const nlohmann::json& services, std::function<void(std::function<void()>)> post,
         std::function<void(BridgeCall)> on_call, std::function<bool()> page_is_own);
  // Drops the pending replies, as page_gone does; answers that come later are discarded.
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // For the web view, which keeps its own reference.
  [[nodiscard]] WebKitUserContentManager* content() const;

  // The page that sent the pending messages has gone (another page committed in its place, or its web
  // process ended): their replies are let go, and their commands' answers, when they come, are discarded.
  void page_gone();

 private:
  class Channel;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace appshell
