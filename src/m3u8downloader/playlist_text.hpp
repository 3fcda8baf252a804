#pragma once
// How playlist text is read: its lines, the URL a line stands for, and the variants of a master playlist.

#include "m3u8downloader/playlist_variant.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sablo::m3u8 {

// Lines end at '\n', which takes one '\r' before it along; a non-empty rest after the last '\n' is a last
// line and keeps a '\r' at its end. Nothing is trimmed; empty lines are kept.
[[nodiscard]] std::vector<std::string_view> playlist_lines(std::string_view text);

// The playlist's URL reduced to the base that its relative lines are joined to.
struct PlaylistBase {
  std::string base;
};

// Fails with the URL parser's description when it rejects the URL.
[[nodiscard]] std::expected<PlaylistBase, std::string> playlist_base(const std::string& playlist_url);

// A line starting with "http" as it is; any other line joined to the base with one '/', unresolved.
[[nodiscard]] std::string playlist_line_url(const PlaylistBase& base, std::string_view line);

// The variants of a master playlist, highest bandwidth first, equal bandwidths in playlist order.
[[nodiscard]] std::vector<PlaylistVariant> parse_variants(std::string_view text, const PlaylistBase& base);

}  // namespace sablo::m3u8
