#pragma once
// The client's two failure texts (see base/net/http_client.hpp): no usable response, or a body that failed
// after the response began.

#include <string>
#include <string_view>

namespace base::net {

[[nodiscard]] std::string send_error(const std::string& url, std::string_view cause);
[[nodiscard]] std::string body_error(const std::string& url, std::string_view cause);

}  // namespace base::net
