#pragma once
// Which redirects the client follows and how: at most kMaxRedirects hops, to http and https only, to the
// one address every Location header names and the caller's check accepts; the method a redirect leaves;
// and the origin credentials may go to.

#include "base/net/http_client.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace base::net {

inline constexpr int kMaxRedirects = 10;

// "scheme://host:port" with the default port filled in, lower case; empty when the address cannot be read.
[[nodiscard]] std::string origin_of(const std::string& url);

// The address the response to `current` redirects to with `locations`, resolved as libcurl reads a Location
// it follows: the very text every check saw. Else the request's whole error text. `hop` counts this
// redirect.
[[nodiscard]] std::expected<std::string, std::string> redirect_target(const Request& request,
                                                                      const std::string& current,
                                                                      const std::vector<std::string>& locations,
                                                                      int hop);

// A POST redirected with 301 or 302, and any method but GET and HEAD redirected with 303, goes on as a GET.
[[nodiscard]] bool redirect_turns_into_get(long status, std::string_view method);

enum class Credentials { Send, Withhold };

// Credentials go only to the first request's origin, and once a hop has left it they are withheld for the
// rest of the request, also when a later hop comes back: that hop's path was chosen by the other origin.
[[nodiscard]] Credentials credentials_for(Credentials so_far, const std::string& url, const std::string& first_origin);

}  // namespace base::net
