/*
 * Turns the update manifest text into a Release for this build's platform. Version, package url
 * and signature are required; notes and pub_date are kept only when they are strings, and the
 * whole manifest is kept as raw. platform_key picks the manifest key at compile time from the CPU
 * architecture.
 */
#include "release.hpp"

#include "base/base64.hpp"
#include "base/json_reader.hpp"

namespace appshell {

std::string platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  // Any other architecture asks for "linux-unknown", so a manifest would have to name that key.
  return "linux-unknown";
#endif
}

std::expected<Release, std::string> parse_manifest(const std::string& body) {
  auto fail = [](const std::string& why) { return std::unexpected("invalid update manifest: " + why); };
  auto read = base::read_json(body);
  if (!read) return fail("not JSON the program can read (" + read.error() + ")");
  auto& manifest = *read;
  if (!manifest.is_object()) return fail("not a JSON object");
  Release release;
  release.raw = manifest;
  if (!manifest.contains("version") || !manifest["version"].is_string()) return fail("no version");
  release.version = manifest["version"].get<std::string>();
  if (manifest.contains("notes") && manifest["notes"].is_string()) release.notes = manifest["notes"].get<std::string>();
  if (manifest.contains("pub_date") && manifest["pub_date"].is_string())
    release.date = manifest["pub_date"].get<std::string>();
  auto platforms = manifest.value("platforms", nlohmann::json::object());
  auto entry = platforms.is_object() ? platforms.value(platform_key(), nlohmann::json()) : nlohmann::json();
  if (!entry.is_object() || !entry.value("url", nlohmann::json()).is_string() ||
      !entry.value("signature", nlohmann::json()).is_string())
    return fail("no package for " + platform_key());
  release.url = entry["url"].get<std::string>();
  // The manifest carries the .minisig text base64-encoded. The https check of the url is made
  // later, by the updater's ask_endpoint.
  release.signature = base::base64_decode(entry["signature"].get<std::string>());
  return release;
}

}  // namespace appshell
