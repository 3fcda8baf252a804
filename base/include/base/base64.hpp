#pragma once
// Standard base64 with padding, over GLib's codec.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

[[nodiscard]] std::string base64_encode(std::string_view bytes);

// The encoding's length for this many bytes.
[[nodiscard]] constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes the encoding at the end of `text`, with no copy between: for large bodies, whose text the caller
// reserves (with a few bytes to spare, which the encoder uses while it works).
void base64_append(std::string& text, std::string_view bytes);

// Characters outside the alphabet are skipped, as GLib does.
[[nodiscard]] std::string base64_decode(std::string_view text);

}  // namespace base
