/*
 * Checks header names one by one against a fixed list of nine names and the "proxy-" prefix, and
 * stops at the first forbidden one.
 */
#include "forbidden_headers.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace appshell::http {

namespace {

constexpr std::array<std::string_view, 9> kForbidden = {
    "host", "content-length", "transfer-encoding", "connection", "keep-alive", "te", "trailer", "upgrade", "expect"};
constexpr std::string_view kForbiddenPrefix = "proxy-";

}  // namespace

std::expected<void, std::string> check_request_headers(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    // The name is lowered once so that both tests match lowercase constants; the error quotes the
    // name as the page wrote it.
    std::string key = base::ascii_lower(name);
    if (key.starts_with(kForbiddenPrefix) || std::ranges::find(kForbidden, key) != kForbidden.end())
      return std::unexpected("forbidden request header: " + name);
  }
  return {};
}

}  // namespace appshell::http
