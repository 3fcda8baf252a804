#pragma once
// What the plugins' commands share to read their arguments (a text, a resource number, header pairs),
// to settle from a result value and to turn a wrong JSON type into a rejection.

#include "appshell/app.hpp"
#include "appshell/plugin.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace appshell {

inline void settle(const Responder& responder, std::expected<nlohmann::json, std::string> result) {
  if (result) {
    responder.resolve(std::move(*result));
  } else {
    responder.reject(std::move(result.error()));
  }
}

// The resource of type T named by args["rid"], or the refusal the page receives.
template <typename T>
[[nodiscard]] std::expected<std::shared_ptr<T>, std::string> resource_arg(App& app, const nlohmann::json& args) {
  auto rid = args.value("rid", nlohmann::json());
  std::shared_ptr<T> found;
  if (rid.is_number_unsigned()) found = app.resources().get<T>(rid.get<ResourceTable::Id>());
  if (!found) return std::unexpected("resource id " + rid.dump() + " is invalid");
  return found;
}

// A text argument, or the refusal "missing or invalid argument `name`".
[[nodiscard]] inline std::expected<std::string, std::string> text_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string())
    return std::unexpected(std::string("missing or invalid argument `") + name + "`");
  return it->get<std::string>();
}

// A list of [name, value] text pairs (request headers), in order; null is the empty list.
[[nodiscard]] inline std::expected<std::vector<std::pair<std::string, std::string>>, std::string> header_pairs_arg(
    const nlohmann::json& list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (list.is_null()) return pairs;
  constexpr const char* refusal = "headers must be a list of [name, value] pairs";
  if (!list.is_array()) return std::unexpected(refusal);
  for (const auto& pair : list) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return std::unexpected(refusal);
    pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return pairs;
}

// Wraps every command so that arguments of the wrong JSON type (which make the JSON library throw) are
// a rejection, never an exception through the bridge.
[[nodiscard]] inline Plugin guard_commands(Plugin plugin) {
  for (auto& [name, command] : plugin.commands) {
    command = [inner = std::move(command)](App& app, Invoke& invoke, const std::optional<CommandScope>& scope) {
      try {
        inner(app, invoke, scope);
      } catch (const nlohmann::json::exception& e) {
        invoke.responder.reject(std::string("invalid arguments: ") + e.what());
      }
    };
  }
  return plugin;
}

}  // namespace appshell
