#pragma once
// How the video download talks to HLS servers: a browser-like user agent and request headers.

#include "base/net/http_client.hpp"
#include "m3u8downloader/commands.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>

namespace sablo::m3u8 {

inline constexpr std::string_view kHlsUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)";

// What is asked for: a playlist goes with "Range: bytes=0-" and may decode to 16 MiB; a segment goes
// without and may decode to 64 MiB (20 of them arrive at once).
enum class HlsResource { Playlist, Segment };
inline constexpr std::uint64_t kMaxPlaylistBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMaxSegmentBytes = std::uint64_t{64} << 20;

[[nodiscard]] std::expected<base::net::Client, std::string> make_hls_client(const TestCaFile& test_ca_file);

[[nodiscard]] base::net::Request hls_request(std::string url, HlsResource resource,
                                             const std::atomic<bool>* cancel = nullptr);

}  // namespace sablo::m3u8
