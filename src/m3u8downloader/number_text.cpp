/*
 * Strict parsers for numbers in playlist and converter text. parse_u32_or_zero walks the digits
 * itself, parse_f64 screens its input before std::from_chars, and saturate_to_u32 clamps a double
 * into the 32-bit range.
 */
#include "number_text.hpp"

#include <charconv>
#include <limits>

namespace sablo::m3u8 {

std::uint32_t parse_u32_or_zero(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The check runs after each digit in 64 bits, so no value wraps before it is refused:
    // "4294967296" gives 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<double> parse_f64(std::string_view text) {
  // from_chars takes no '+' but does take "nan(…)"; the rule is the other way round.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this, "+-1" would reach from_chars as "-1" and parse.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  // Any '(' rules out the "nan(...)" forms.
  if (text.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::uint32_t saturate_to_u32(double value) {
  if (!(value > 0)) return 0;  // NaN too
  // 4294967295.0 is exact in a double, so the cast below only ever sees values inside the range.
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

}  // namespace sablo::m3u8
