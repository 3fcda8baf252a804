/*
 * Reads a master playlist. Each EXT-X-STREAM-INF line sets the current bandwidth and resolution,
 * and every later non-tag line becomes a variant with the values last set. The list is then sorted
 * by bandwidth.
 */
#include "playlist_text.hpp"

#include "number_text.hpp"

#include <algorithm>

namespace sablo::m3u8 {

namespace {

constexpr std::string_view kStreamInfTag = "#EXT-X-STREAM-INF:";

// The text between a part's first '=' and its second '=' or its end.
std::string_view second_field(std::string_view part) {
  // "BANDWIDTH=1280000" gives "1280000", and "X=1=2" gives "1".
  std::size_t first = part.find('=');
  if (first == std::string_view::npos) return {};
  std::string_view rest = part.substr(first + 1);
  return rest.substr(0, rest.find('='));
}

}  // namespace

std::vector<PlaylistVariant> parse_variants(std::string_view text, const PlaylistBase& base) {
  std::vector<PlaylistVariant> variants;
  std::uint32_t bandwidth = 0;
  std::optional<std::string> resolution;
  for (std::string_view line : playlist_lines(text)) {
    if (line.empty()) continue;
    if (line.starts_with(kStreamInfTag)) {
      // Reset for each tag, so a tag without BANDWIDTH gives 0 rather than the previous variant's
      // value.
      bandwidth = 0;
      resolution.reset();
      // Commas inside quoted values split too: such parts name neither attribute.
      std::string_view rest = line;
      for (;;) {
        std::size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        // This is a substring match, so the first part, which still starts with the tag, matches
        // too. AVERAGE-BANDWIDTH also matches, and the later part wins:
        // "BANDWIDTH=2000,AVERAGE-BANDWIDTH=1500" ends with 1500.
        if (part.find("BANDWIDTH=") != std::string_view::npos) {
          bandwidth = parse_u32_or_zero(second_field(part));
        } else if (part.find("RESOLUTION=") != std::string_view::npos) {
          resolution = std::string(second_field(part));
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      continue;
    }
    if (line.front() == '#') continue;
    // URI lines before any tag get bandwidth 0 and no resolution. The values persist over
    // consecutive URI lines.
    variants.push_back({bandwidth, resolution, playlist_line_url(base, line)});
  }
  // The stable sort keeps playlist order among equal bandwidths.
  std::ranges::stable_sort(variants, std::greater{}, &PlaylistVariant::bandwidth);
  return variants;
}

}  // namespace sablo::m3u8
