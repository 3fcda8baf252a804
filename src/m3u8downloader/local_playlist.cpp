/*
 * Rewrites a downloaded playlist into the text the converter reads. local_playlist_text cuts the
 * input into lines at '\n', '\r' or NUL and asks is_kept about each one. A kept line is appended
 * with a single '\n'. A tag is matched by the name between '#' and its first ':' against a fixed
 * list.
 */
#include "local_playlist.hpp"

#include <algorithm>
#include <array>

namespace sablo::m3u8 {

namespace {

constexpr std::array<std::string_view, 12> kKeptTags = {
    "EXTM3U",
    "EXTINF",
    "EXT-X-VERSION",
    "EXT-X-TARGETDURATION",
    "EXT-X-MEDIA-SEQUENCE",
    "EXT-X-DISCONTINUITY-SEQUENCE",
    "EXT-X-DISCONTINUITY",
    "EXT-X-PLAYLIST-TYPE",
    "EXT-X-ENDLIST",
    "EXT-X-INDEPENDENT-SEGMENTS",
    "EXT-X-PROGRAM-DATE-TIME",
    "EXT-X-BYTERANGE",
};

bool is_kept(std::string_view line) {
  if (line.empty()) return false;
  if (line.front() != '#') return true;  // a segment line, downloaded under this name
  // With no ':' in the line, find gives npos, npos - 1 wraps to the largest size, and substr takes
  // the whole rest: "#EXTM3U" gives "EXTM3U". A comment such as "# note" gives " note" and is
  // dropped.
  const std::string_view tag = line.substr(1, line.find(':') - 1);
  return std::ranges::find(kKeptTags, tag) != kKeptTags.end();
}

}  // namespace

std::string local_playlist_text(std::string_view text) {
  std::string local;
  while (!text.empty()) {
    // The length 3 puts the NUL among the terminators. In "\r\n" the line ends at '\r' and leaves
    // an empty line before '\n', which is_kept drops, so CRLF text comes out with single '\n's.
    const std::size_t end = std::min(text.find_first_of(std::string_view("\n\r\0", 3)), text.size());
    const std::string_view line = text.substr(0, end);
    if (is_kept(line)) {
      local += line;
      local += '\n';
    }
    // Skips the terminator. When none was found, end equals size and min keeps remove_prefix in
    // range.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return local;
}

}  // namespace sablo::m3u8
