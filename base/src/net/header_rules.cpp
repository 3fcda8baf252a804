/*
 * Checks text before it goes into a request and reads received header lines, comparing names
 * without regard to ASCII case.
 */
#include "header_rules.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <cctype>

namespace base::net {

bool is_token(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  // Empty text is never a token; otherwise every character must be alphanumeric or one of the
  // marks in extra.
  return !text.empty() && std::ranges::all_of(text, [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

bool is_header_value(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set, because the literal alone would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trim_ows(std::string_view text) {
  constexpr std::string_view ows = " \t\r\n";
  auto first = text.find_first_not_of(ows);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(ows) - first + 1);
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::ranges::any_of(headers, [&](const auto& h) { return base::equals_ignoring_ascii_case(h.first, name); });
}

bool is_credential_header(std::string_view name) {
  return base::equals_ignoring_ascii_case(name, "authorization") || base::equals_ignoring_ascii_case(name, "cookie");
}

}  // namespace base::net
