#include "transfer.hpp"

#include "base/ascii.hpp"
#include "failure_text.hpp"
#include "header_rules.hpp"
#include "redirect_policy.hpp"

#include <algorithm>

namespace base::net {

namespace {

// A redirect's own body is read past (keeping the connection) only while it is as small as such pages are.
constexpr std::uint64_t kMaxRedirectBody = 64 << 10;
constexpr curl_off_t kMaxReserve = 64 << 20;
constexpr char kProtocols[] = "http,https";

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->next_url) {
    t->redirect_body += size * count;
    if (t->redirect_body <= kMaxRedirectBody) return size * count;
    t->redirect_body_dropped = true;
    return 0;  // the redirect is still followed, on another connection
  }
  const std::uint64_t cap = t->request.max_body_bytes;
  const std::uint64_t had = t->request.on_body ? t->streamed : t->response.body.size();
  if (cap != 0 && had + size * count > cap) {
    t->body_too_large = true;
    return 0;  // libcurl then ends the transfer
  }
  if (t->request.on_body) {
    t->streamed += size * count;
    t->request.on_body(std::string_view(data, size * count));
    return size * count;
  }
  try {
    if (t->response.body.empty()) {
      // One allocation for the announced length instead of a copy at every doubling.
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0) t->response.body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, kMaxReserve)));
    }
    append_body(t->response.body, std::string_view(data, size * count), cap);
  } catch (const std::bad_alloc&) {
    return 0;  // libcurl ends the transfer with a write error
  }
  return size * count;
}

std::string effective_url(CURL* easy) {
  const char* url = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
  return url ? url : "";
}

// The refusal of the redirect the block that just ended asks for, if it is refused; else its target is
// kept as the next request's address.
std::optional<std::string> judge_redirect(Transfer& t) {
  auto target = redirect_target(t.request, effective_url(t.easy.get()), t.block_locations, ++t.redirects);
  if (!target) return std::move(target.error());
  t.next_url = std::move(*target);
  return std::nullopt;
}

// Returns false to stop the transfer when the header block ends in a redirect that is refused.
bool end_of_block(Transfer& t) {
  long code = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &code);
  bool redirected = code >= 300 && code < 400 && !t.block_locations.empty();
  if (redirected) {
    t.refused_redirect = judge_redirect(t);
    return !t.refused_redirect;
  }
  if (code >= 200) {
    t.final_headers = true;
    t.response.headers = std::move(t.block_headers);
    t.response.url = effective_url(t.easy.get());
    if (t.request.on_head) t.request.on_head(ResponseHead{code, t.response.headers, t.response.url});
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  try {
    if (base::starts_with_ignoring_ascii_case(line, "http/")) {
      t->block_locations.clear();
      t->block_headers.clear();
    } else if (line == "\r\n" || line == "\n") {
      if (!end_of_block(*t)) return 0;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name(trim_ows(line.substr(0, colon)));
      std::string value(trim_ows(line.substr(colon + 1)));
      if (base::equals_ignoring_ascii_case(name, "location")) t->block_locations.push_back(value);
      t->block_headers.emplace_back(std::move(name), std::move(value));
    }
  } catch (...) {
    return 0;  // libcurl ends the transfer with a write error
  }
  return size * count;
}

// The method and body options; a POST is left to libcurl so that a 303 turns it into a GET.
void set_method(CURL* e, const Request& r) {
  if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else if (r.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  if (r.body || r.method == "POST") {
    const std::string* body = r.body ? &*r.body : nullptr;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body ? body->data() : "");
  }
}

bool append_header(base::CurlHeaders& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) return false;
  (void)list.release();
  list.reset(next);
  return true;
}

// The header lines of one request of the transfer; false when memory ran out.
bool build_headers(Transfer& t, Credentials credentials) {
  base::CurlHeaders list;
  for (const auto& [name, value] : t.request.headers) {
    if (credentials == Credentials::Withhold && is_credential_header(name)) continue;
    if (!append_header(list, name + ": " + value)) return false;
  }
  if (t.request.body || t.request.method == "POST") {
    // No form type guessed for a body the caller did not type, and no 100-continue round trip.
    if (!has_header(t.request.headers, "content-type") && !append_header(list, "Content-Type:")) return false;
    if (!append_header(list, "Expect:")) return false;
  }
  curl_easy_setopt(t.easy.get(), CURLOPT_HTTPHEADER, list.get());
  t.headers = std::move(list);
  return true;
}

// libcurl's timeout counts from each start of the handle, so a redirect's hop gets only what is left.
void set_time_left(Transfer& t) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(t.deadline - steady_clock::now());
  curl_easy_setopt(t.easy.get(), CURLOPT_TIMEOUT_MS, std::max<long>(static_cast<long>(left.count()), 1));
}

}  // namespace

void start_time_limit(Transfer& t) {
  if (t.request.time_limit.count() == 0) return;
  t.deadline = std::chrono::steady_clock::now() + t.request.time_limit;
  set_time_left(t);
}

std::optional<std::string> prepare(Transfer& t) {
  const auto& url_text = t.request.url;
  t.url.reset(curl_url());
  t.easy.reset(curl_easy_init());
  if (!t.url || !t.easy) return send_error(url_text, "out of memory");
  if (url_text.find('\0') != std::string::npos) return send_error(url_text, "URL contains a NUL byte");
  if (CURLUcode uc = curl_url_set(t.url.get(), CURLUPART_URL, url_text.c_str(), 0); uc != CURLUE_OK) {
    return send_error(url_text, curl_url_strerror(uc));
  }
  CURL* e = t.easy.get();
  if (!is_token(t.request.method)) return send_error(url_text, "invalid HTTP method");
  for (const auto& [name, value] : t.request.headers) {
    if (!is_token(name)) return send_error(url_text, "invalid HTTP header name");
    if (!is_header_value(value)) return send_error(url_text, "invalid HTTP header value");
  }
  if (!build_headers(t, Credentials::Send)) return send_error(url_text, "out of memory");
  t.method = t.request.method;
  t.first_origin = origin_of(url_text);
  set_method(e, t.request);
  const ClientOptions& o = *t.options;
  curl_easy_setopt(e, CURLOPT_CURLU, t.url.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
  // Decoding on; the caller's own Accept-Encoding header, when it sends one, is what goes out.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (!o.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, o.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, o.low_speed_bytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.low_speed_time.count()));
  // Refuses an announced Content-Length over the cap before any of the body arrives.
  if (t.request.max_body_bytes != 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.max_body_bytes));
  if (o.ca_file) curl_easy_setopt(e, CURLOPT_CAINFO, o.ca_file->c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  return std::nullopt;
}

std::optional<Error> outcome(Transfer& t, CURLcode code, bool cancelled) {
  CURL* e = t.easy.get();
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  if (t.refused_redirect) return Error{Error::Stage::Request, 0, *t.refused_redirect};
  if (!cancelled && code == CURLE_OK) {
    t.response.status = status;
    const char* type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) t.response.content_type = type;
    return std::nullopt;
  }
  // libcurl refuses an announced length over the cap before any of the body arrives.
  const bool too_large = t.body_too_large || code == CURLE_FILESIZE_EXCEEDED;
  std::string cause = cancelled ? "cancelled"
                      : too_large
                          ? "response body is larger than " + std::to_string(t.request.max_body_bytes) + " bytes"
                      : t.errbuf[0] ? t.errbuf
                                    : curl_easy_strerror(code);
  if (t.final_headers) return Error{Error::Stage::Body, status, body_error(t.request.url, cause)};
  return Error{Error::Stage::Request, 0, send_error(t.request.url, cause)};
}

std::optional<std::string> prepare_redirect(Transfer& t) {
  CURL* e = t.easy.get();
  long code = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
  if (redirect_turns_into_get(code, t.method)) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    t.method = "GET";
  }
  std::string target = std::move(*t.next_url);
  t.next_url.reset();
  t.redirect_body = 0;
  t.redirect_body_dropped = false;
  t.errbuf[0] = '\0';
  // The target as text: libcurl reads a URL handle it was given again only when no text URL is set.
  curl_easy_setopt(e, CURLOPT_CURLU, nullptr);
  if (curl_easy_setopt(e, CURLOPT_URL, target.c_str()) != CURLE_OK) return send_error(t.request.url, "out of memory");
  t.credentials = credentials_for(t.credentials, target, t.first_origin);
  if (!build_headers(t, t.credentials)) return send_error(t.request.url, "out of memory");
  if (t.request.time_limit.count() > 0) set_time_left(t);
  return std::nullopt;
}

}  // namespace base::net
