#pragma once
// The application's own origin, sablo://localhost: the only pages that may load and call commands.

#include <string_view>

namespace appshell {

inline constexpr std::string_view kOwnScheme = "sablo";
inline constexpr std::string_view kOwnOrigin = "sablo://localhost";

// True for addresses of our own origin and for the blank documents that inherit their parent's origin.
[[nodiscard]] bool is_own_origin(std::string_view uri);

}  // namespace appshell
