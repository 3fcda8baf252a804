#pragma once
// What a page's message to the bridge says, and how the answers go back: the wording is apart from WebKit so
// that it can be tested and fuzzed alone.
//
// A message is the JSON text {"key": K, "page": P, "calls": [{"id": N, "cmd": C, "args": {...}}, ...]}:
// every call the page made since its last message, P being the page's own random name (a page being
// replaced may still send a message or two after its successor began). Its answer is the JSON text
// [[N, envelope], ...]: every answer to that page ready when it is sent, whichever message its call came in.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appshell {

// Largest message a page may send; larger ones are refused before they are parsed.
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr const char* kMessageTooLarge = "the command's arguments are too large";

struct BridgeMessage {
  std::uint64_t id;     // the page's number for the call, which its answer carries
  std::string command;  // empty when absent or not a string
  nlohmann::json args;  // always an object
};

struct BridgePost {
  bool has_key;      // the message carries exactly this bridge's key
  std::string page;  // empty when absent or not a string
  std::vector<BridgeMessage> calls;
};

// The message as JSON text. A call whose number is not a whole number from 1 up cannot be answered and is
// left out; a command that is not a string decodes as an empty one (which no handler has), arguments that
// are not an object as an empty one (so that a missing key is reported). Anything that is not such an
// object is a message without calls. Fails only with kMessageTooLarge.
[[nodiscard]] std::expected<BridgePost, std::string> decode_bridge_message(std::string_view text, std::string_view key);

using BridgeAnswer = std::pair<std::uint64_t, nlohmann::json>;

[[nodiscard]] std::string encode_bridge_answers(const std::vector<BridgeAnswer>& answers);

}  // namespace appshell
