#pragma once
// Which shell commands the pages of a window may call, and the scope each call carries.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace appshell {

struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool own_origin = false;  // the page is served by the application itself
};

struct CommandScope {
  nlohmann::json allow = nlohmann::json::array();
  nlohmann::json deny = nlohmann::json::array();
};

class Capability {
 public:
  // Reads the capability's JSON form (config/capabilities/main.json).
  [[nodiscard]] static std::expected<Capability, std::string> from_json(const nlohmann::json& document);

  // For a "plugin:<plugin>|<command>" name: the matching grant's scope (none for most commands), or the
  // refusal "Command <name> not allowed by ACL".
  [[nodiscard]] std::expected<std::optional<CommandScope>, std::string> check(std::string_view command,
                                                                              const CallOrigin& origin) const;

 private:
  struct Grant;
  nlohmann::json document_;
};

}  // namespace appshell
