#pragma once
// Request headers a page may not set: those that choose the virtual host or frame the message and the
// connection. Passed on, they would reach another host behind an allowed address or smuggle a second
// request onto a pooled connection.

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace appshell::http {

// Nothing when every name may be sent; else "forbidden request header: {name}" for the first that may not.
// Names are compared in any letter case; every name beginning "Proxy-" is forbidden.
[[nodiscard]] std::expected<void, std::string> check_request_headers(
    const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace appshell::http
