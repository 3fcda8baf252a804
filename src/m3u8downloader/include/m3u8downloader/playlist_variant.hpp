#pragma once
// One variant stream of an HLS master playlist, as the web UI receives it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sablo::m3u8 {

struct PlaylistVariant {
  std::uint32_t bandwidth = 0;            // 0 when the playlist gives none that can be read
  std::optional<std::string> resolution;  // raw text such as "1920x1080"; null when absent
  std::string url;                        // the URI line after the playlist URL rule

  bool operator==(const PlaylistVariant&) const = default;
};

// {"bandwidth": …, "resolution": … or null, "url": …}, keys in this order.
[[nodiscard]] nlohmann::ordered_json to_json(const PlaylistVariant& variant);
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<PlaylistVariant>& variants);

}  // namespace sablo::m3u8
