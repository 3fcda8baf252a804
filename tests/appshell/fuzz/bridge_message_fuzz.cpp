// libFuzzer target: any bytes as a page's message to the bridge. The decoding must always give calls with a
// number and an object of arguments, a reason for each message it refuses, only a message with the exact key may be
// read, and the calls' answers must always make JSON text.

#include "bridge_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view key = "0123456789abcdef0123456789abcdef";
  auto message = appshell::decode_bridge_message(text, key);
  if (!message) {
    if (message.error().empty()) std::abort();
    return 0;
  }
  if (text.find(key) == std::string_view::npos || message->page.empty()) std::abort();
  appshell::BridgeReply reply;
  for (const auto& call : message->calls) {
    if (call.id == 0 || !call.args.is_object()) std::abort();
    const auto envelope = appshell::encode_envelope(nlohmann::json{{"ok", true}, {"value", call.args}});
    reply.add(call.id, envelope);
    reply.add_part(call.id, std::string_view(envelope).substr(0, envelope.size() / 2), false);
  }
  if (!nlohmann::json::accept(std::move(reply).take())) std::abort();
  return 0;
}
