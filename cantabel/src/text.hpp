#pragma once
// Text helpers for the records: UTF-8 repair and base64.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace cantabel {

// The text with every invalid or incomplete UTF-8 sequence replaced by U+FFFD, so that the JSON serialiser,
// which validates strictly, never rejects a record for a player's bad bytes.
[[nodiscard]] std::string ToValidUtf8(std::string_view text);

// Standard base64 (RFC 4648 section 4) with "=" padding and no line breaks.
[[nodiscard]] std::string Base64Encode(std::span<const std::byte> bytes);

}  // namespace cantabel
