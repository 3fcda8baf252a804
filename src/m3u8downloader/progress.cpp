/*
 * Maps segment counts and converter timestamps onto the 1 to 89 and 90 to 99 progress bands.
 */
#include "progress.hpp"

#include "number_text.hpp"

#include <algorithm>

namespace sablo::m3u8 {

std::uint32_t segment_progress(std::int32_t done, std::size_t total) {
  // 5 of 20 gives 22.5, truncated to 22. done 0 gives 0, raised to 1, and done equal to total
  // gives 90, lowered to 89.
  double q = static_cast<double>(done) / static_cast<double>(total) * 90.0;
  return std::clamp<std::uint32_t>(saturate_to_u32(q), 1, 89);
}

std::optional<std::uint32_t> converter_progress(std::string_view rest, double duration_secs) {
  std::optional<double> micros = parse_f64(rest);
  if (!micros) return std::nullopt;
  // 30,000,000 µs of a 60 s video give 30 / 60 * 9 = 4.5, so 94. A non-number rest yields nullopt
  // instead of a value.
  double x = *micros / 1'000'000.0 / duration_secs * 9.0;
  return 90 + std::min<std::uint32_t>(saturate_to_u32(x), 9);
}

}  // namespace sablo::m3u8
