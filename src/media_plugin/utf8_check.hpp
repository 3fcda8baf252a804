#pragma once
// Strict UTF-8 validation with a description of the first invalid sequence.

#include <optional>
#include <string>
#include <string_view>

namespace sablo::media {

// Nothing for valid text; otherwise e.g. "invalid utf-8 sequence of 1 bytes from index 3".
[[nodiscard]] std::optional<std::string> utf8_error(std::string_view text);

}  // namespace sablo::media
