#pragma once
// The application's own origin, "<scheme>://localhost": the only pages that may load and call commands.

#include <string>
#include <string_view>

namespace appshell {

[[nodiscard]] std::string own_origin(std::string_view scheme);

// True for addresses of the origin and for the blank documents that inherit their parent's origin.
[[nodiscard]] bool is_own_origin(std::string_view uri, std::string_view origin);

}  // namespace appshell
