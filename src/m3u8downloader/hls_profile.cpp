/*
 * Builds the HTTP client and the requests for HLS traffic. The client carries the browser-like
 * user agent and the optional test CA file. Each request carries its own headers, body cap and
 * cancel flag.
 */
#include "hls_profile.hpp"

namespace sablo::m3u8 {

std::expected<base::net::Client, std::string> make_hls_client(const TestCaFile& test_ca_file) {
  base::net::ClientOptions options;
  options.user_agent = std::string(kHlsUserAgent);
  options.ca_file = test_ca_file;
  return base::net::Client::create(std::move(options));
}

base::net::Request hls_request(std::string url, HlsResource resource, const std::atomic<bool>* cancel) {
  base::net::Request request;
  request.url = std::move(url);
  // The pointer is stored as given, so the caller's flag must outlive the request.
  request.cancel = cancel;
  request.max_body_bytes = resource == HlsResource::Playlist ? kMaxPlaylistBytes : kMaxSegmentBytes;
  request.headers = {
      {"Accept", "*/*"}, {"Accept-Language", "en-US,en;q=0.9"}, {"Accept-Encoding", "gzip, deflate, br"}};
  // Range is placed between the Accept headers and the Sec-Fetch headers, so each kind of resource
  // gets a fixed header order.
  if (resource == HlsResource::Playlist) request.headers.emplace_back("Range", "bytes=0-");
  request.headers.insert(request.headers.end(),
                         {{"Sec-Fetch-Dest", "empty"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Site", "cross-site"}});
  return request;
}

}  // namespace sablo::m3u8
