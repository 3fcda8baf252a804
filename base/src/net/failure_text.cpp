/*
 * Builds the two error texts, each naming the url in parentheses followed by the cause given.
 */
#include "failure_text.hpp"

namespace base::net {

std::string send_error(const std::string& url, std::string_view cause) {
  return "error sending request for url (" + url + "): " + std::string(cause);
}

std::string body_error(const std::string& url, std::string_view cause) {
  return "error reading response body from url (" + url + "): " + std::string(cause);
}

}  // namespace base::net
