#include "bridge_message.hpp"

namespace appshell {

namespace {

std::optional<BridgeMessage> decode_call(nlohmann::json& call) {
  if (!call.is_object()) return std::nullopt;
  auto id = call.find("id");
  if (id == call.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0) return std::nullopt;
  BridgeMessage message{id->get<std::uint64_t>(), "", nlohmann::json::object()};
  if (auto cmd = call.find("cmd"); cmd != call.end() && cmd->is_string()) message.command = cmd->get<std::string>();
  if (auto args = call.find("args"); args != call.end() && args->is_object()) message.args = std::move(*args);
  return message;
}

}  // namespace

std::expected<BridgePost, std::string> decode_bridge_message(std::string_view text, std::string_view key) {
  if (text.size() > kMaxMessageBytes) return std::unexpected(kMessageTooLarge);
  BridgePost post{false, "", {}};
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return post;
  // A frame of another origin can post to the handler too, but cannot know the top frame's key.
  if (auto found = parsed.find("key"); found != parsed.end()) post.has_key = found->is_string() && *found == key;
  if (auto page = parsed.find("page"); page != parsed.end() && page->is_string()) post.page = page->get<std::string>();
  if (auto calls = parsed.find("calls"); calls != parsed.end() && calls->is_array()) {
    for (auto& call : *calls)
      if (auto message = decode_call(call)) post.calls.push_back(std::move(*message));
  }
  return post;
}

std::string encode_bridge_answers(const std::vector<BridgeAnswer>& answers) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, envelope] : answers) list.push_back(nlohmann::json::array({id, envelope}));
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace appshell
