#pragma once
// A stand-in for the desktop's notification server: owns org.freedesktop.Notifications on the session
// bus and records every Notify call (application name, summary, body). Runs its own main-loop thread.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sablo::test {

class NotificationServer {
 public:
  // Called on the server's thread for every notification, after it is recorded. GetCapabilities answers
  // `capabilities` (a server that reads bodies as markup lists "body-markup").
  explicit NotificationServer(std::function<void(const nlohmann::json&)> on_notify = {},
                              std::vector<std::string> capabilities = {"body"});
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // Whether the bus name was granted.
  [[nodiscard]] bool owns_name() const;
  [[nodiscard]] std::vector<nlohmann::json> calls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sablo::test
