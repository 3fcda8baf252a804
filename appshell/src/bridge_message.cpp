/*
 * Parses a page's message with `base::read_json`, checks its key, page name and call list, and
 * turns each call into a `PageCall`. On the way back, `encode_envelope` writes an answer's
 * envelope with binary values spelled as base64 strings, and `BridgeReply` joins envelopes into
 * one JSON array. A fault in the message as a whole refuses all of it, while a malformed call
 * stays in the list with its refusal.
 */
#include "bridge_message.hpp"

#include "base/base64.hpp"
#include "base/json_reader.hpp"

#include <new>

namespace appshell {

namespace {

using Json = nlohmann::json;

// A call that is not an object, or has no nonzero unsigned id, stops the whole message because
// there is no number to send a refusal back by; other faults only set `refusal`.
std::expected<PageCall, std::string> decode_call(Json& call) {
  const auto id = call.is_object() ? call.find("id") : Json::iterator();
  if (!call.is_object() || id == call.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0)
    return std::unexpected("a call of the message has no number to answer it by");
  PageCall decoded{id->get<std::uint64_t>(), "", Json::object(), ""};
  const auto cmd = call.find("cmd");
  const auto args = call.find("args");
  if (cmd == call.end() || !cmd->is_string()) {
    decoded.refusal = "the call names no command";
  } else if (args != call.end() && !args->is_null() && !args->is_object()) {
    decoded.refusal = "the command's arguments are not an object";
  } else {
    decoded.command = cmd->get<std::string>();
    // Absent or null args leave the empty object in place, which keeps `args` an object in every
    // case.
    if (args != call.end() && args->is_object()) decoded.args = std::move(*args);
  }
  return decoded;
}

void dump(std::string& reply, const Json& value) {
  // The replace handler substitutes invalid UTF-8 instead of throwing, so dumping text from
  // anywhere cannot fail on its encoding.
  reply += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_base64(std::string& reply, const Json::binary_t& bytes) {
  // Reserved with room for the rest of the answer, so that the text is not copied again as it grows.
  reply.reserve(reply.size() + base::base64_length(bytes.size()) + 64);
  reply += '"';
  base::base64_append(reply, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  reply += '"';
}

// Only direct members are looked at; a binary value nested deeper is left to `dump`.
bool has_binary_member(const Json& value) {
  if (!value.is_object()) return false;
  for (const auto& member : value) {
    if (member.is_binary()) return true;
  }
  return false;
}

// A binary value becomes a quoted base64 string, and an object with binary members is written
// member by member so each of them does too; anything else is dumped whole.
void append_value(std::string& reply, const Json& value) {
  if (value.is_binary()) return append_base64(reply, value.get_binary());
  if (!has_binary_member(value)) return dump(reply, value);
  reply += '{';
  bool first = true;
  for (const auto& [name, member] : value.items()) {
    if (!first) reply += ',';
    first = false;
    dump(reply, Json(name));
    reply += ':';
    if (member.is_binary()) {
      append_base64(reply, member.get_binary());
    } else {
      dump(reply, member);
    }
  }
  reply += '}';
}

std::expected<PageMessage, std::string> decode_message(std::string_view text, std::string_view key) {
  auto read = base::read_json(text);
  if (!read) return std::unexpected("the message is not JSON the program can read (" + read.error() + ")");
  Json& parsed = *read;
  const auto found_key = parsed.is_object() ? parsed.find("key") : Json::iterator();
  if (!parsed.is_object() || found_key == parsed.end() || !found_key->is_string() ||
      found_key->get_ref<const std::string&>() != key)
    return std::unexpected(kMessageWithoutKey);
  const auto page = parsed.find("page");
  if (page == parsed.end() || !page->is_string() || page->get_ref<const std::string&>().empty())
    return std::unexpected("the message names no page");
  const auto calls = parsed.find("calls");
  if (calls == parsed.end() || !calls->is_array()) return std::unexpected("the message has no list of calls");
  PageMessage message{page->get<std::string>(), {}};
  message.calls.reserve(calls->size());
  for (auto& call : *calls) {
    auto decoded = decode_call(call);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    message.calls.push_back(std::move(*decoded));
  }
  return message;
}

}  // namespace

std::expected<PageMessage, std::string> decode_bridge_message(std::string_view text, std::string_view key) {
  if (text.size() > kMaxMessageBytes) return std::unexpected(kMessageTooLarge);
  // Refused before it is parsed: only the top frame's script can write the key into its messages.
  if (key.empty() || text.find(key) == std::string_view::npos) return std::unexpected(kMessageWithoutKey);
  try {
    return decode_message(text, key);
  } catch (const std::bad_alloc&) {
    return std::unexpected("the program has no memory left for the message");
  }
}

std::string encode_envelope(const Json& envelope) {
  std::string text;
  const auto value = envelope.find("value");
  // When neither the value nor any of its direct members is binary, the envelope is dumped as is;
  // otherwise it is rebuilt by hand as an ok envelope around its value.
  if (value == envelope.end() || !(value->is_binary() || has_binary_member(*value))) {
    dump(text, envelope);
  } else {
    text += R"({"ok":true,"value":)";
    append_value(text, *value);
    text += '}';
  }
  return text;
}

void BridgeReply::open_entry(std::uint64_t id) {
  // `text_` starts as "[", so a size above 1 means an entry already precedes this one and needs a
  // comma: the first `add(7, ...)` gives "[[7,", the next "[[7,...],[9,".
  if (text_.size() > 1) text_ += ',';
  text_ += '[';
  text_ += std::to_string(id);
  text_ += ',';
}

void BridgeReply::add(std::uint64_t id, std::string_view envelope) {
  open_entry(id);
  text_ += envelope;
  text_ += ']';
}

void BridgeReply::add_part(std::uint64_t id, std::string_view part, bool end) {
  open_entry(id);
  text_ += R"({"part":)";
  // The part is dumped as a JSON string, so quotes and control characters in the envelope text are
  // escaped.
  dump(text_, Json(std::string(part)));
  if (end) text_ += R"(,"end":true)";
  text_ += "}]";
}

// Callable only on an rvalue, so the reply is taken once. The closing bracket that `bytes()`
// already counted is added here: after `add(7, "{}")`, `text_` is "[[7,{}]" (7 bytes), `bytes()`
// says 8, and `take` returns "[[7,{}]]".
std::string BridgeReply::take() && {
  text_ += ']';
  return std::move(text_);
}

}  // namespace appshell
