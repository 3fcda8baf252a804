#pragma once
// Standard base64 with padding, over GLib's codec.

#include <string>
#include <string_view>

namespace base {

[[nodiscard]] std::string base64_encode(std::string_view bytes);

// Characters outside the alphabet are skipped, as GLib does.
[[nodiscard]] std::string base64_decode(std::string_view text);

}  // namespace base
