#pragma once
// The "download-progress" values: 1 to 89 while segments arrive, 90 to 99 while the converter joins them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sablo::m3u8 {

inline constexpr std::string_view kProgressEvent = "download-progress";

// trunc(done / total * 90) held between 1 and 89.
[[nodiscard]] std::uint32_t segment_progress(std::int32_t done, std::size_t total);

// For the rest of an "out_time_ms=" line: 90 + min(9, trunc(µs / 1e6 / duration * 9)); nullopt when the
// rest is not a number.
[[nodiscard]] std::optional<std::uint32_t> converter_progress(std::string_view rest, double duration_secs);

}  // namespace sablo::m3u8
