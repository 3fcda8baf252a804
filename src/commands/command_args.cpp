/*
 * Implements command_arg for texts and numbers. Each looks up the key with find_arg, checks the
 * JSON type, then converts, and every failure goes through invalid_args so the web UI always sees
 * the same message shape.
 */
#include "commands/command_args.hpp"

namespace sablo {

namespace {

std::string invalid_args(const CommandCall& call, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(call.command) +
         "`: " + std::string(reason);
}

// The argument's JSON value, or the missing-key text.
std::expected<const nlohmann::json*, std::string> find_arg(const CommandCall& call, std::string_view key) {
  const auto found = call.args.find(key);
  if (found == call.args.end()) {
    // For key "token" of set_token the text reads "invalid args `token` for command `set_token`:
    // command set_token missing required key token".
    return std::unexpected(
        invalid_args(call, key, "command " + std::string(call.command) + " missing required key " + std::string(key)));
  }
  // The pointer refers into call.args, so it stays valid only while those arguments live.
  return &*found;
}

// The JSON library's own description of a type mismatch.
std::string type_mismatch(std::string_view expected, const nlohmann::json& value) {
  return "type must be " + std::string(expected) + ", but is " + value.type_name();
}

}  // namespace

template <>
std::expected<std::string, std::string> command_arg<std::string>(const CommandCall& call, std::string_view key) {
  const auto value = find_arg(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(invalid_args(call, key, type_mismatch("string", **value)));
  return (*value)->get<std::string>();
}

template <>
std::expected<double, std::string> command_arg<double>(const CommandCall& call, std::string_view key) {
  const auto value = find_arg(call, key);
  if (!value) return std::unexpected(value.error());
  // Integers pass this check too, and get<double> converts them, so 3 arrives as 3.0.
  if (!(*value)->is_number()) return std::unexpected(invalid_args(call, key, type_mismatch("number", **value)));
  return (*value)->get<double>();
}

}  // namespace sablo
