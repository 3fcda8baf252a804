#pragma once
// Numbers read from playlist and converter text by exact rules: no leading blanks, no hexadecimal, and a
// sign only where the rule allows one (strtoul and strtod accept all three).

#include <cstdint>
#include <optional>
#include <string_view>

namespace sablo::m3u8 {

// Decimal digits with one optional leading '+', at most 4294967295; anything else gives 0.
[[nodiscard]] std::uint32_t parse_u32_or_zero(std::string_view text);

// A whole decimal floating-point number ("12", "-1.5", "+2e3", "inf", "NaN"); nullopt for anything else.
[[nodiscard]] std::optional<double> parse_f64(std::string_view text);

// Truncated toward zero into 0 to 4294967295: NaN and negatives give 0, too large gives the maximum.
[[nodiscard]] std::uint32_t saturate_to_u32(double value);

}  // namespace sablo::m3u8
