/*
 * Decides whether a URL passes a command scope. libcurl splits the URL into eight normalized
 * parts, and each allow or deny entry's pattern string is split by hand into the same eight parts.
 * An entry matches when every pattern part glob-matches the address part at the same index.
 * check_scope refuses an address libcurl cannot parse or that has no host, any address some deny
 * entry matches, and any address no allow entry matches, so deny wins over allow and an empty
 * allow list allows nothing.
 */
#include "url_scope.hpp"

#include "base/ascii.hpp"
#include "base/handles.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace appshell::http {

namespace {

// Part indexes both kinds of Parts, so address and pattern parts line up index by index; PartCount
// is the array size and the loop bound in matches.
enum Part { Scheme, Username, Password, Host, Port, Path, Query, Fragment, PartCount };
using Parts = std::array<std::string, PartCount>;

// The address's parts as libcurl reads them: scheme and host lower case, the host in punycode, the
// port only when written, the path at least "/".
std::optional<Parts> address_parts(std::string_view url) {
  // libcurl receives a C string, so a NUL would make it parse a shorter address than the caller
  // passed; such input is refused outright.
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  base::CurlUrl handle(curl_url());
  std::string text(url);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // A part libcurl does not have, such as an absent query, comes back as an error and becomes "",
  // which a pattern's "*" still matches but any literal pattern part does not.
  auto get = [&](CURLUPart which, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), which, &raw, flags) != CURLUE_OK) return std::string();
    base::CurlString owned(raw);
    return std::string(owned.get());
  };
  Parts parts;
  parts[Scheme] = base::ascii_lower(get(CURLUPART_SCHEME));
  parts[Username] = get(CURLUPART_USER);
  parts[Password] = get(CURLUPART_PASSWORD);
  parts[Host] = base::ascii_lower(get(CURLUPART_HOST, CURLU_PUNYCODE));
  parts[Port] = get(CURLUPART_PORT);
  parts[Path] = get(CURLUPART_PATH);
  parts[Query] = get(CURLUPART_QUERY);
  parts[Fragment] = get(CURLUPART_FRAGMENT);
  if (parts[Host].empty()) return std::nullopt;
  return parts;
}

// The parts a pattern names; unnamed parts are "*".
std::optional<Parts> pattern_parts(std::string_view pattern) {
  // These characters mark URL Pattern groups and regular expressions; refusing the pattern makes
  // its entry match nothing, whether it sits in allow or deny.
  if (pattern.find_first_of("(){}") != std::string_view::npos) return std::nullopt;
  Parts parts;
  parts.fill("*");
  auto separator = pattern.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  parts[Scheme] = base::ascii_lower(pattern.substr(0, separator));
  std::string_view rest = pattern.substr(separator + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  rest.remove_prefix(authority.size());
  // The last '@' ends the userinfo; the username runs to its first ':', and the password is set
  // only when that ':' exists, else it stays "*".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    auto colon = userinfo.find(':');
    parts[Username] = userinfo.substr(0, colon);
    if (colon != std::string_view::npos) parts[Password] = userinfo.substr(colon + 1);
    authority.remove_prefix(at + 1);
  }
  // The last ':' is a port separator only when no ']' follows it: "[::1]:80" gives port "80",
  // while in "[::1]" the colon stays in the host, which the check below then refuses, so bracketed
  // hosts never match.
  if (auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    parts[Port] = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  parts[Host] = base::ascii_lower(authority);
  // take consumes a part that starts with lead up to the first of ends after it; the path keeps
  // its '/', query and fragment drop their '?' or '#'; a part the pattern lacks stays "*".
  auto take = [&](Part part, char lead, std::string_view ends) {
    if (rest.empty() || rest.front() != lead) return;
    std::string_view value = rest.substr(0, rest.find_first_of(ends, 1));
    rest.remove_prefix(value.size());
    parts[part] = lead == '/' ? value : value.substr(1);
  };
  take(Path, '/', "?#");
  take(Query, '?', "#");
  take(Fragment, '#', "");
  if (parts[Host].empty() || parts[Host].find(':') != std::string::npos) return std::nullopt;
  return parts;
}

// "*" matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Recursive: a '*' tries every split, from matching nothing to matching the whole rest;
  // "*.example.com" matches "api.example.com" (the star takes "api") but not "example.com".
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (glob_match(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && glob_match(pattern.substr(1), text.substr(1));
}

// An entry that is not an object with a string "url" matches nothing, as does a pattern
// pattern_parts refuses.
bool matches(const Parts& address, const nlohmann::json& entry) {
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) return false;
  auto pattern = pattern_parts(entry["url"].get<std::string>());
  if (!pattern) return false;
  // All eight parts must match; scheme and host are lower-cased on both sides, the other parts
  // compare case-sensitively.
  for (int part = 0; part < PartCount; ++part)
    if (!glob_match((*pattern)[part], address[part])) return false;
  return true;
}

// A deny or allow value that is not an array matches nothing.
bool any_matches(const Parts& address, const nlohmann::json& entries) {
  return entries.is_array() && std::ranges::any_of(entries, [&](const auto& entry) { return matches(address, entry); });
}

}  // namespace

std::expected<void, std::string> check_scope(std::string_view url, const CommandScope& scope) {
  auto address = address_parts(url);
  if (!address || any_matches(*address, scope.deny) || !any_matches(*address, scope.allow))
    return std::unexpected("url not allowed on the configured scope: " + std::string(url));
  return {};
}

}  // namespace appshell::http
