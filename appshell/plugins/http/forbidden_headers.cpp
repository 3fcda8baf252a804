#include "forbidden_headers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace appshell::http {

namespace {

constexpr std::array<std::string_view, 9> forbidden = {
    "host", "content-length", "transfer-encoding", "connection", "keep-alive", "te", "trailer", "upgrade", "expect"};
constexpr std::string_view forbidden_prefix = "proxy-";

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::expected<void, std::string> check_request_headers(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    std::string key = lower(name);
    if (key.starts_with(forbidden_prefix) || std::ranges::find(forbidden, key) != forbidden.end())
      return std::unexpected("forbidden request header: " + name);
  }
  return {};
}

}  // namespace appshell::http
