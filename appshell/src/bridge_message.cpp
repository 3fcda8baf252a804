#include "bridge_message.hpp"

namespace appshell {

std::expected<BridgeMessage, std::string> decode_bridge_message(std::string_view text, std::string_view key) {
  if (text.size() > kMaxMessageBytes) return std::unexpected(kMessageTooLarge);
  BridgeMessage message{"", nlohmann::json::object(), false};
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return message;
  // A frame of another origin can post to the handler too, but cannot know the top frame's key.
  if (auto found = parsed.find("key"); found != parsed.end()) message.has_key = found->is_string() && *found == key;
  if (auto cmd = parsed.find("cmd"); cmd != parsed.end() && cmd->is_string()) message.command = cmd->get<std::string>();
  if (auto args = parsed.find("args"); args != parsed.end() && args->is_object()) message.args = std::move(*args);
  return message;
}

}  // namespace appshell
