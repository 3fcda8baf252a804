/*
 * Turns the parsed app.json into an AppConfig. Required keys are read with at() and optional ones
 * with value() or contains(), so a missing optional key keeps the default already in the config.
 * Every throw from the JSON library, whether a missing key or a wrong type, becomes the error text
 * of parse_app_config. The version is also checked as semantic.
 */
#include "app_config.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

namespace sablo {

namespace {

// Example: "0" and "12" pass, while "01" and "" fail. Checking the size first lets a lone zero
// through.
bool is_number_without_leading_zero(std::string_view part) {
  return !part.empty() && std::ranges::all_of(part, [](unsigned char c) { return std::isdigit(c); }) &&
         (part.size() == 1 || part[0] != '0');
}

// Splits on dots and requires each part to be non-empty, made of letters, digits or '-'. Example:
// "rc.1" passes, while "rc..1" and a trailing dot give an empty part and fail.
bool is_identifier_list(std::string_view text) {
  while (true) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    if (part.empty() || !std::ranges::all_of(part, [](unsigned char c) { return std::isalnum(c) || c == '-'; })) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

// label, title and url are required and throw when absent. minWidth and minHeight are set only
// when present, and a non-integer value throws.
appshell::WindowConfig parse_window(const nlohmann::json& window) {
  appshell::WindowConfig config;
  config.label = window.at("label").get<std::string>();
  config.title = window.at("title").get<std::string>();
  config.url = window.at("url").get<std::string>();
  config.width = window.value("width", config.width);
  config.height = window.value("height", config.height);
  if (window.contains("minWidth")) config.min_width = window["minWidth"].get<int>();
  if (window.contains("minHeight")) config.min_height = window["minHeight"].get<int>();
  config.resizable = window.value("resizable", config.resizable);
  config.maximizable = window.value("maximizable", config.maximizable);
  config.decorations = window.value("decorations", config.decorations);
  config.transparent = window.value("transparent", config.transparent);
  config.shadow = window.value("shadow", config.shadow);
  config.visible = window.value("visible", config.visible);
  config.center = window.value("center", config.center);
  config.focus = window.value("focus", config.focus);
  return config;
}

// Each directive a list of sources; their order does not matter to a policy.
appshell::ContentSecurityPolicy parse_policy(const nlohmann::json& directives) {
  appshell::ContentSecurityPolicy policy;
  for (const auto& [name, sources] : directives.items())
    policy.directives.emplace_back(name, sources.get<std::vector<std::string>>());
  return policy;
}

}  // namespace

bool is_semantic_version(std::string_view text) {
  // The '+' is split off first because build identifiers may contain '-'. Example:
  // "1.2.3-rc.1+build-7" leaves "1.2.3-rc.1" for the dash search.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!is_identifier_list(text.substr(plus + 1))) return false;
    text = text.substr(0, plus);
  }
  // The first '-' starts the pre-release; its identifiers may hold further dashes.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    if (!is_identifier_list(text.substr(dash + 1))) return false;
    text = text.substr(0, dash);
  }
  for (int part = 0; part < 3; ++part) {
    const auto dot = text.find('.');
    if ((part < 2) == (dot == std::string_view::npos)) return false;
    if (!is_number_without_leading_zero(text.substr(0, dot))) return false;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return true;
}

std::expected<AppConfig, std::string> parse_app_config(const nlohmann::json& document) {
  // The JSON library reports a missing key or a wrong type by throwing; it stops here.
  try {
    AppConfig config;
    config.identity = {document.at("productName").get<std::string>(), document.at("version").get<std::string>(),
                       document.at("identifier").get<std::string>()};
    if (!is_semantic_version(config.identity.version)) {
      return std::unexpected("the version " + config.identity.version + " is not a semantic version");
    }
    const auto& page = document.at("page");
    config.page = {page.at("scheme").get<std::string>(), page.at("messageHandler").get<std::string>(),
                   page.at("bridgeGlobal").get<std::string>(), page.at("deliverGlobal").get<std::string>()};
    for (const auto& window : document.at("windows")) config.windows.push_back(parse_window(window));
    // A missing plugins key gives an empty object, so later code can add keys to it.
    config.plugins = document.value("plugins", nlohmann::json::object());
    if (document.contains("security")) {
      config.content_security_policy = parse_policy(document["security"].at("contentSecurityPolicy"));
    }
    return config;
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace sablo
