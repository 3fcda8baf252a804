// libFuzzer target: any bytes as an update server's answer. Reading must give a release read from a JSON
// object, or a reason; what it keeps of the manifest must survive the copy and the dump that the update
// check's answer makes of it.

#include "release.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  auto release = appshell::parse_manifest(body);
  if (!release) {
    if (!release.error().starts_with("invalid update manifest: ")) std::abort();
    return 0;
  }
  if (!release->raw.is_object() || !release->raw["version"].is_string()) std::abort();
  const nlohmann::json answer = {{"version", release->version}, {"rawJson", release->raw}};
  if (!nlohmann::json::accept(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) std::abort();
  return 0;
}
