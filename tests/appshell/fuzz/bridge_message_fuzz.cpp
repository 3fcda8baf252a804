// libFuzzer target: any bytes as a page's message to the bridge. The decoding must always give calls with a
// number, a command text and an object of arguments, only the exact key may count as ours, and the calls'
// answers must always make JSON text.

#include "bridge_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view key = "0123456789abcdef0123456789abcdef";
  auto post = appshell::decode_bridge_message(text, key);
  if (!post) return 0;
  if (post->has_key && text.find(key) == std::string_view::npos) std::abort();
  std::vector<appshell::BridgeAnswer> answers;
  for (const auto& call : post->calls) {
    if (call.id == 0 || !call.args.is_object()) std::abort();
    answers.emplace_back(call.id, nlohmann::json{{"ok", true}, {"value", call.args}});
  }
  if (!nlohmann::json::accept(appshell::encode_bridge_answers(answers))) std::abort();
  return 0;
}
