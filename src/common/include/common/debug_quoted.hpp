#pragma once
// A text as a quoted literal for diagnostic lines: between double quotes, with backslashes doubled and
// quotation marks and control characters escaped.

#include <string>
#include <string_view>

namespace sablo {

[[nodiscard]] std::string debug_quoted(std::string_view text);

}  // namespace sablo
