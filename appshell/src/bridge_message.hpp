#pragma once
// What a page's message to the bridge says: the decoding is apart from WebKit so that it can be tested
// and fuzzed alone.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace appshell {

// Largest message a page may send; larger ones are refused before they are parsed.
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr const char* kMessageTooLarge = "the command's arguments are too large";

struct BridgeMessage {
  std::string command;  // empty when absent or not a string
  nlohmann::json args;  // always an object
  bool has_key;         // the message carries exactly this bridge's key
};

// The message as JSON text. Anything that is not an object with a string "cmd" decodes as an empty
// command (which no handler has), arguments that are not an object as an empty one (so that a missing
// key is reported). Fails only with kMessageTooLarge.
[[nodiscard]] std::expected<BridgeMessage, std::string> decode_bridge_message(std::string_view text,
                                                                              std::string_view key);

}  // namespace appshell
