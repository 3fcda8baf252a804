#pragma once
// How the video download talks to HLS servers: a browser-like user agent and request headers.

#include "base/net/http_client.hpp"
#include "m3u8downloader/commands.hpp"

#include <atomic>
#include <expected>
#include <string>

namespace sablo::m3u8 {

inline constexpr std::string_view hls_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)";

enum class RangeHeader { with, without };  // playlists are asked for with "Range: bytes=0-"

[[nodiscard]] std::expected<base::net::Client, std::string> make_hls_client(const TestCaFile& test_ca_file);

[[nodiscard]] base::net::Request hls_request(std::string url, RangeHeader range, const std::atomic<bool>* cancel = nullptr);

}  // namespace sablo::m3u8
