#pragma once
// The HTTP allow list as a command scope: allow and deny entries {"url": pattern}, each pattern in the
// URL Pattern constructor-string form. A part the pattern does not name matches anything; within a
// part, "*" matches any run of characters. Named groups and regular expressions are not supported: a
// pattern that uses them matches nothing.

#include "appshell/capability.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace appshell::http {

// Nothing when the address is allowed; else "url not allowed on the configured scope: " + url.
// The address is read with the same URL parser that sends the request, so both see the same host.
[[nodiscard]] std::expected<void, std::string> check_scope(std::string_view url, const CommandScope& scope);

}  // namespace appshell::http
