#pragma once
// Texts of the diagnostic lines: quoted the way a debugger shows them, with deep links hidden, since a
// sign-in link carries a one-time code.

#include "common/debug_quoted.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace sablo {

// ["a", "b"]; an argument of one of `schemes` shows as its scheme followed by ":<redacted>".
[[nodiscard]] std::string redacted_args(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

}  // namespace sablo
