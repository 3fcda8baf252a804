/*
 * Reads a capability document that maps each command to a list of grants, validated once in
 * `from_json` so that `check` can index it without further tests. `check` takes the first grant
 * that admits the caller, by a window or web-view label pattern and the page's own origin. It
 * returns that grant's scope as allow and deny lists, an empty optional when the grant names no
 * scope, or a refusal when nothing admits it.
 */
#include "appshell/capability.hpp"

#include <string>
#include <vector>

namespace appshell {

namespace {

// Window and web-view patterns use glob syntax: "*" stands for any run of characters.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // `star` remembers the last "*" seen and `resume` the text position it started swallowing from.
  // Example: "main*" against "main-2" matches "main", sets star at 4, then backtracks twice to
  // swallow "-2" and ends with the pattern used up.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a star, the star takes one more text character and matching restarts
      // just past it.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool any_matches(const nlohmann::json& patterns, std::string_view label) {
  for (const auto& pattern : patterns) {
    // `get_ref` needs each pattern to be a string, which `from_json` checked through
    // `is_string_list`.
    if (glob_matches(pattern.get_ref<const std::string&>(), label)) return true;
  }
  return false;
}

bool is_string_list(const nlohmann::json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
  }
  return true;
}

std::string refusal(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

}  // namespace

// One grant as the document holds it, checked by from_json so that check can read it without doubt.
struct Capability::Grant {
  static std::expected<void, std::string> validate(const nlohmann::json& grant, const nlohmann::json& scopes) {
    if (!grant.is_object()) return std::unexpected("a grant is not an object");
    if (!is_string_list(grant.value("windows", nlohmann::json::array())) ||
        !is_string_list(grant.value("webviews", nlohmann::json::array()))) {
      return std::unexpected("a grant's windows and webviews must be lists of patterns");
    }
    // Only pages of the application's own origin are ever granted anything.
    if (grant.value("context", "") != "local") return std::unexpected("a grant's context must be \"local\"");
    if (grant.contains("scope")) {
      const auto& scope = grant["scope"];
      // Scope numbers are looked up as decimal object keys, so scope 2 must appear as "2" under
      // scopes.
      if (!scope.is_number_unsigned() || !scopes.contains(std::to_string(scope.get<unsigned>()))) {
        return std::unexpected("a grant names a scope that the capability does not define");
      }
    }
    return {};
  }

  static bool admits(const nlohmann::json& grant, const CallOrigin& origin) {
    const bool label_matches = any_matches(grant.value("windows", nlohmann::json::array()), origin.window_label) ||
                               any_matches(grant.value("webviews", nlohmann::json::array()), origin.webview_label);
    // A matching label alone is not enough: the call must also come from the application's own
    // origin.
    return label_matches && origin.own_origin;
  }
};

std::expected<Capability, std::string> Capability::from_json(const nlohmann::json& document) {
  auto fail = [](std::string_view why) { return std::unexpected("invalid capability: " + std::string(why)); };
  if (!document.is_object()) return fail("not an object");
  // Absent scopes or commands read as empty objects.
  const auto scopes = document.value("scopes", nlohmann::json::object());
  if (!scopes.is_object()) return fail("scopes is not an object");
  for (const auto& [number, scope] : scopes.items()) {
    if (!scope.is_object() || !scope.value("allow", nlohmann::json::array()).is_array() ||
        !scope.value("deny", nlohmann::json::array()).is_array()) {
      return fail("scope " + number + " needs allow and deny lists");
    }
  }
  const auto commands = document.value("commands", nlohmann::json::object());
  if (!commands.is_object()) return fail("commands is not an object");
  for (const auto& [name, grants] : commands.items()) {
    // A command listed with no grants is rejected rather than read as never allowed.
    if (!grants.is_array() || grants.empty()) return fail(name + " has no grant");
    for (const auto& grant : grants) {
      if (auto valid = Grant::validate(grant, scopes); !valid) return fail(name + ": " + valid.error());
    }
  }
  Capability capability;
  // Only scopes and commands are kept; any other members of the document are dropped.
  capability.document_ = {{"scopes", scopes}, {"commands", commands}};
  return capability;
}

std::expected<std::optional<CommandScope>, std::string> Capability::check(std::string_view command,
                                                                          const CallOrigin& origin) const {
  // A capability that was never read grants nothing.
  if (!document_.is_object()) return std::unexpected(refusal(command));
  const auto& commands = document_["commands"];
  const auto found = commands.find(command);
  if (found == commands.end()) return std::unexpected(refusal(command));
  for (const auto& grant : *found) {
    if (!Grant::admits(grant, origin)) continue;
    // The first admitting grant decides; later grants are not consulted even when they name
    // another scope.
    if (!grant.contains("scope")) return std::optional<CommandScope>{};
    // The scope is known to exist because `validate` checked its number against scopes.
    const auto& scope = document_["scopes"][std::to_string(grant["scope"].get<unsigned>())];
    return CommandScope{scope.value("allow", nlohmann::json::array()), scope.value("deny", nlohmann::json::array())};
  }
  return std::unexpected(refusal(command));
}

}  // namespace appshell
