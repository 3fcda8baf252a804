// libFuzzer target: any bytes as a page's message to the bridge. The decoding must always give a
// command text and an object of arguments, and only the exact key may count as ours.

#include "bridge_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view key = "0123456789abcdef0123456789abcdef";
  auto message = appshell::decode_bridge_message(text, key);
  if (!message) return 0;
  if (!message->args.is_object()) std::abort();
  if (message->has_key && text.find(key) == std::string_view::npos) std::abort();
  (void)message->args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
