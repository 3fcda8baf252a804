/*
 * Reduces a playlist URL to a base with libcurl's URL parser, then forms each line's URL by plain
 * concatenation, with no resolution of "." or "..".
 */
#include "playlist_text.hpp"

#include "base/handles.hpp"

namespace sablo::m3u8 {

std::expected<PlaylistBase, std::string> playlist_base(const std::string& playlist_url) {
  base::CurlUrl url(curl_url());
  if (!url) return std::unexpected("out of memory");
  // c_str would end the URL at the NUL, so such a URL is refused before parsing.
  if (playlist_url.find('\0') != std::string::npos) return std::unexpected("Malformed input to a URL function");
  if (CURLUcode uc = curl_url_set(url.get(), CURLUPART_URL, playlist_url.c_str(), 0); uc != CURLUE_OK) {
    return std::unexpected(curl_url_strerror(uc));
  }
  // The query goes; a fragment stays, and then the base no longer ends in ".m3u8".
  curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  char* raw = nullptr;
  if (CURLUcode uc = curl_url_get(url.get(), CURLUPART_URL, &raw, 0); uc != CURLUE_OK) {
    return std::unexpected(curl_url_strerror(uc));
  }
  base::CurlString text(raw);
  std::string base(text.get());
  if (base.ends_with(".m3u8")) {
    if (std::size_t slash = base.rfind('/'); slash != std::string::npos) base.erase(slash);
  } else {
    while (base.ends_with('/')) base.pop_back();
  }
  return PlaylistBase{std::move(base)};
}

std::string playlist_line_url(const PlaylistBase& base, std::string_view line) {
  if (line.starts_with("http")) return std::string(line);
  std::string url = base.base;
  url += '/';
  url += line;
  return url;
}

}  // namespace sablo::m3u8
