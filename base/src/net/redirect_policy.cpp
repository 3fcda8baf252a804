/*
 * Decides whether and where a redirect is followed, which method the next hop uses, and whether
 * credentials still go out. Addresses are parsed with libcurl's URL handle, so the origin and
 * target compared here match what libcurl requests. redirect_target returns the first failed check
 * as a complete error text built from the request's own url.
 */
#include "redirect_policy.hpp"

#include "base/ascii.hpp"
#include "base/handles.hpp"
#include "failure_text.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

namespace base::net {

namespace {

bool is_http_or_https(const std::string& url) {
  // An unreadable url gives an empty origin, which matches neither prefix, so it is refused like
  // any other scheme.
  std::string origin = origin_of(url);
  return origin.starts_with("http://") || origin.starts_with("https://");
}

// A Location resolved against the address it answered, read as libcurl reads one it follows.
std::optional<std::string> resolve_location(const std::string& current, const std::string& location) {
  base::CurlUrl next(curl_url());
  // The current address is set first so that a relative Location such as /b resolves against it.
  if (!next || curl_url_set(next.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
      curl_url_set(next.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;
  char* raw = nullptr;
  if (curl_url_get(next.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return std::nullopt;
  base::CurlString resolved(raw);
  return std::string(resolved.get());
}

}  // namespace

std::string origin_of(const std::string& url) {
  base::CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (auto [part, flags, before] : {std::tuple{CURLUPART_SCHEME, 0u, ""}, std::tuple{CURLUPART_HOST, 0u, "://"},
                                     std::tuple{CURLUPART_PORT, unsigned{CURLU_DEFAULT_PORT}, ":"}}) {
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), part, &raw, flags) != CURLUE_OK) return {};
    base::CurlString text(raw);
    origin += before;
    origin += text.get();
  }
  return base::ascii_lower(origin);
}

std::expected<std::string, std::string> redirect_target(const Request& request, const std::string& current,
                                                        const std::vector<std::string>& locations, int hop) {
  // Repeated identical Location headers are accepted and only a disagreement is refused; locations
  // must not be empty, since front() is read.
  if (std::ranges::any_of(locations, [&](const auto& l) { return l != locations.front(); }))
    return std::unexpected(send_error(request.url, "the response has several Location headers that disagree"));
  auto resolved = resolve_location(current, locations.front());
  if (!resolved)
    return std::unexpected(send_error(request.url, "redirect to an address that cannot be read: " + locations.front()));
  std::string target = std::move(*resolved);
  if (!is_http_or_https(target))
    return std::unexpected(send_error(request.url, "redirect to a protocol other than http or https: " + target));
  // hop counts from 1, so with kMaxRedirects at 10 the eleventh redirect is the first one refused.
  if (hop > kMaxRedirects)
    return std::unexpected(
        send_error(request.url, "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed"));
  // The caller's check runs last, on the resolved target, and its text becomes the whole error.
  if (request.check_redirect) {
    if (auto refusal = request.check_redirect(target)) return std::unexpected(std::move(*refusal));
  }
  return target;
}

bool redirect_turns_into_get(long status, std::string_view method) {
  return ((status == 301 || status == 302) && method == "POST") ||
         (status == 303 && method != "GET" && method != "HEAD");
}

Credentials credentials_for(Credentials so_far, const std::string& url, const std::string& first_origin) {
  // Once Withhold, the result stays Withhold even when url comes back to first_origin.
  return so_far == Credentials::Send && origin_of(url) == first_origin ? Credentials::Send : Credentials::Withhold;
}

}  // namespace base::net
