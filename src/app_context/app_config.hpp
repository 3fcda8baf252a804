#pragma once
// Reading config/app.json: the application's identity, the names its page and the shell share, its windows,
// the plugins' settings and the policy of its documents.

#include "appshell/config.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace sablo {

struct AppConfig {
  appshell::Identity identity;
  appshell::PageNames page;
  std::vector<appshell::WindowConfig> windows;
  nlohmann::json plugins = nlohmann::json::object();
  appshell::ContentSecurityPolicy content_security_policy;
};

[[nodiscard]] std::expected<AppConfig, std::string> parse_app_config(const nlohmann::json& document);

// "MAJOR.MINOR.PATCH" with an optional "-pre-release" and "+build", numbers without leading zeros.
[[nodiscard]] bool is_semantic_version(std::string_view text);

}  // namespace sablo
