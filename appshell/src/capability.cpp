#include "appshell/capability.hpp"

namespace appshell {

std::expected<Capability, std::string> Capability::from_json(const nlohmann::json& document) {
  Capability c;
  c.document_ = document;
  return c;
}

std::expected<std::optional<CommandScope>, std::string> Capability::check(std::string_view command,
                                                                           const CallOrigin& origin) const {
  auto allow = document_.value("allow", nlohmann::json::array());
  if (origin.own_origin)
    for (auto& a : allow)
      if (a == command) return std::optional<CommandScope>{};
  return std::unexpected("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace appshell
