/*
 * Serialises variants to JSON with the keys always in the order bandwidth, resolution, url. A
 * variant without a resolution gets null there.
 */
#include "m3u8downloader/playlist_variant.hpp"

namespace sablo::m3u8 {

nlohmann::ordered_json to_json(const PlaylistVariant& variant) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["bandwidth"] = variant.bandwidth;
  out["resolution"] = variant.resolution ? nlohmann::ordered_json(*variant.resolution) : nullptr;
  out["url"] = variant.url;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<PlaylistVariant>& variants) {
  // The type is set explicitly, so an empty list gives [] rather than null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& v : variants) out.push_back(to_json(v));
  return out;
}

}  // namespace sablo::m3u8
