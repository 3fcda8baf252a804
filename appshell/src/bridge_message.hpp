#pragma once
// What a page's message to the bridge says, and how the answers go back: the wording is apart from WebKit so
// that it can be tested and fuzzed alone.
//
// A message is the JSON text {"key": K, "page": P, "calls": [{"id": N, "cmd": C, "args": {...}}, ...]}:
// every call the page made since its last message, P being the page's own random name (a page being
// replaced may still send a message or two after its successor began). Its answer is the JSON text
// [[N, envelope], ...]: the answers to that page ready when it is sent, whichever message their calls came
// in, up to a share of text (an answer larger than that comes in parts, one reply each).
// A message that cannot be read is refused as a whole, and the page rejects each of its calls with the
// reason; a call that can be answered but is malformed is refused alone.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appshell {

// Largest message a page may send; larger ones are refused before they are parsed.
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr const char* kMessageTooLarge = "the command's arguments are too large";
inline constexpr const char* kMessageWithoutKey = "the message does not carry the bridge's key";

struct PageCall {
  std::uint64_t id;     // the page's number for the call, which its answer carries
  std::string command;  // empty when refused
  nlohmann::json args;  // always an object
  std::string refusal;  // why the call is answered without being run; empty for a call to run
};

struct PageMessage {
  std::string page;
  std::vector<PageCall> calls;
};

// The message as JSON text, or the refusal of the whole message: one larger than kMaxMessageBytes, one that
// is not JSON or is nested too deeply (base::read_json), one without exactly this bridge's key
// (kMessageWithoutKey: a frame of another origin can post to the handler too, but cannot know the top frame's
// key), without a page name, or with a call that has no whole number from 1 up to answer it by. A call whose command is
// not a string, or whose arguments are neither absent, null nor an object, is refused alone.
[[nodiscard]] std::expected<PageMessage, std::string> decode_bridge_message(std::string_view text,
                                                                            std::string_view key);

using BridgeAnswer = std::pair<std::uint64_t, nlohmann::json>;

// An answer's envelope as JSON text. Bytes (a binary value) cross as base64 text, written straight into it,
// where they are the envelope's value or a member of it; text that is not UTF-8 is replaced, so that it is
// always JSON.
[[nodiscard]] std::string encode_envelope(const nlohmann::json& envelope);

// The text of one reply: its answers in the order added, each "[N, envelope]". An answer too large for one
// reply goes in parts of its envelope's text, one reply each, as "[N, {"part": text}]", the last with
// "end": true; the page joins them and reads the whole.
class BridgeReply {
 public:
  void add(std::uint64_t id, std::string_view envelope);
  void add_part(std::uint64_t id, std::string_view part, bool end);
  [[nodiscard]] std::size_t bytes() const { return text_.size() + 1; }
  [[nodiscard]] std::string take() &&;

 private:
  void open_entry(std::uint64_t id);

  std::string text_ = "[";
};

}  // namespace appshell
