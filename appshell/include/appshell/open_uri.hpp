#pragma once
// Hands an address to the desktop's default handler (the system browser), never through a command shell.

#include <expected>
#include <string>
#include <string_view>

namespace appshell {

// Only http, https and mailto addresses are opened; anything else is refused with a text.
[[nodiscard]] std::expected<void, std::string> open_in_browser(std::string_view uri);

}  // namespace appshell
