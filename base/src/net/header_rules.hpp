#pragma once
// What may go into a request's header lines and how a received one is read: RFC 9110 tokens for method
// and header names, values that cannot end the line early, optional white space trimmed, case-blind names.

#include "base/net/http_client.hpp"

#include <string_view>

namespace base::net {

// RFC 9110 token characters, for method and header names.
[[nodiscard]] bool is_token(std::string_view text);

// A value must not end the header line early or smuggle a second one in.
[[nodiscard]] bool is_header_value(std::string_view text);

[[nodiscard]] std::string_view trim_ows(std::string_view text);

[[nodiscard]] bool has_header(const HeaderList& headers, std::string_view name);

// Authorization and Cookie: they go only to the first request's origin.
[[nodiscard]] bool is_credential_header(std::string_view name);

}  // namespace base::net
