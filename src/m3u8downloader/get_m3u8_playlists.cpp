/*
 * Fetches a master playlist over HTTP and checks that the body starts with the #EXTM3U tag. It
 * then parses the variant lines against the base taken from the playlist URL. Each failure is
 * printed with a prefix for its step and returned as its bare text.
 */
#include "console.hpp"
#include "hls_profile.hpp"
#include "m3u8downloader/commands.hpp"
#include "playlist_text.hpp"

namespace sablo::m3u8 {

std::expected<std::vector<PlaylistVariant>, std::string> get_m3u8_playlists(std::string m3u8_url,
                                                                            const TestCaFile& test_ca_file) {
  auto client = make_hls_client(test_ca_file);
  if (!client) return std::unexpected(client.error());

  // Any status goes on: an error page fails at the header test below.
  auto response = client->get(hls_request(m3u8_url, HlsResource::Playlist));
  if (!response) {
    const auto& error = response.error();
    // The error's stage picks the log prefix for a failed request or a failed body; the returned
    // text leaves the prefix out.
    print_line(
        (error.stage == base::net::Error::Stage::Request ? "Failed to fetch M3U8: " : "Failed to get response text: ") +
        error.text);
    return std::unexpected(error.text);
  }
  std::string text = base::net::body_text(*response);
  if (!text.starts_with("#EXTM3U")) return std::unexpected("Invalid M3U8 content received");

  // The base comes from the URL as given, so variant URI lines resolve against it.
  auto base = playlist_base(m3u8_url);
  if (!base) {
    print_line("Failed to parse base URL: " + base.error());
    return std::unexpected(base.error());
  }
  return parse_variants(text, *base);
}

}  // namespace sablo::m3u8
