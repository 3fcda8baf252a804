#pragma once
// Segment bodies for tests that only move bytes: whole MPEG-TS packets carrying a text, which the
// downloader's media check takes and the test can still read back.

#include <algorithm>
#include <string>
#include <string_view>

namespace sablo::test {

inline constexpr std::size_t kTsPacketSize = 188;

// The text split over as many 188-byte packets as it needs, each opening with the sync byte, the rest
// of the last one stuffed with 0xFF.
[[nodiscard]] inline std::string ts_packets(std::string_view text) {
  constexpr std::size_t kPayload = kTsPacketSize - 1;
  std::string bytes;
  do {
    bytes += '\x47';
    bytes += text.substr(0, kPayload);
    text.remove_prefix(std::min(kPayload, text.size()));
  } while (!text.empty());
  bytes.resize((bytes.size() + kTsPacketSize - 1) / kTsPacketSize * kTsPacketSize, '\xFF');
  return bytes;
}

}  // namespace sablo::test
