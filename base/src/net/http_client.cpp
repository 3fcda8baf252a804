#include "base/net/http_client.hpp"

#include "base/ascii.hpp"
#include "base/handles.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace base::net {

namespace {

constexpr int kMaxRedirects = 10;
// A redirect's own body is read past (keeping the connection) only while it is as small as such pages are.
constexpr std::uint64_t kMaxRedirectBody = 64 << 10;
// Growing past this, a capped body reserves its whole cap.
constexpr std::size_t kLargeBody = 1 << 20;
constexpr long kMaxPooledConnections = 64;
constexpr curl_off_t kMaxReserve = 64 << 20;
constexpr char kProtocols[] = "http,https";
// How often running transfers look at their cancel flags.
constexpr int kCancelPollMs = 50;
constexpr int kIdlePollMs = 1000;

struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_global_init() { static GlobalInit once; }

// RFC 9110 token characters, for method and header names.
bool is_token(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

// A value must not end the header line early or smuggle a second one in.
bool is_header_value(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trim_ows(std::string_view text) {
  constexpr std::string_view ows = " \t\r\n";
  auto first = text.find_first_not_of(ows);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(ows) - first + 1);
}

// "scheme://host:port" with the default port filled in, lower case; empty when the address cannot be read.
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

bool is_http_or_https(const std::string& url) {
  std::string origin = origin_of(url);
  return origin.starts_with("http://") || origin.starts_with("https://");
}

}  // namespace

// One transfer: owned by the caller of get() until the loop reports it finished.
struct Transfer {
  const ClientOptions* options = nullptr;
  Request request;
  base::CurlEasy easy;
  base::CurlUrl url;
  base::CurlHeaders headers;
  char errbuf[CURL_ERROR_SIZE] = {};
  Response response;
  // The header block of the final (not redirected) response has ended.
  bool final_headers = false;
  std::vector<std::string> block_locations;
  HeaderList block_headers;
  std::optional<std::string> refused_redirect;
  // Redirects: the method the next request uses, the origin credentials may go to, the hops so far, and
  // the address the response now arriving redirects to (its body is then read past, not kept).
  std::string method;
  std::string first_origin;
  int redirects = 0;
  std::optional<std::string> next_url;
  std::uint64_t redirect_body = 0;
  bool redirect_body_dropped = false;
  bool body_too_large = false;
  std::uint64_t streamed = 0;  // body bytes handed to Request::on_body

  bool finished = false;
  std::optional<Error> error;
};

namespace {

std::string send_error(const std::string& url, std::string_view cause) {
  return "error sending request for url (" + url + "): " + std::string(cause);
}

std::string body_error(const std::string& url, std::string_view cause) {
  return "error reading response body from url (" + url + "): " + std::string(cause);
}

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

// A Location resolved against the address it answered, read as libcurl reads one it follows.
std::optional<std::string> resolve_location(CURL* easy, const std::string& location) {
  base::CurlUrl next(curl_url());
  std::string current = effective_url(easy);
  if (!next || curl_url_set(next.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
      curl_url_set(next.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;
  char* raw = nullptr;
  if (curl_url_get(next.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return std::nullopt;
  base::CurlString resolved(raw);
  return std::string(resolved.get());
}

// The refusal of the redirect the block that just ended asks for, if it is refused; else its target is
// kept as the next request's address, the very text every check saw.
std::optional<std::string> judge_redirect(Transfer& t) {
  const auto& locations = t.block_locations;
  if (std::ranges::any_of(locations, [&](const auto& l) { return l != locations.front(); }))
    return send_error(t.request.url, "the response has several Location headers that disagree");
  auto resolved = resolve_location(t.easy.get(), locations.front());
  if (!resolved) return send_error(t.request.url, "redirect to an address that cannot be read: " + locations.front());
  std::string target = std::move(*resolved);
  if (!is_http_or_https(target))
    return send_error(t.request.url, "redirect to a protocol other than http or https: " + target);
  if (++t.redirects > kMaxRedirects)
    return send_error(t.request.url, "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
  if (t.request.check_redirect) {
    if (auto refusal = t.request.check_redirect(target)) return refusal;
  }
  t.next_url = std::move(target);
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

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::ranges::any_of(headers, [&](const auto& h) { return base::equals_ignoring_ascii_case(h.first, name); });
}

bool append_header(base::CurlHeaders& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) return false;
  (void)list.release();
  list.reset(next);
  return true;
}

enum class Credentials { Send, Withhold };

// The header lines of one request of the transfer; false when memory ran out.
bool build_headers(Transfer& t, Credentials credentials) {
  base::CurlHeaders list;
  for (const auto& [name, value] : t.request.headers) {
    if (credentials == Credentials::Withhold &&
        (base::equals_ignoring_ascii_case(name, "authorization") || base::equals_ignoring_ascii_case(name, "cookie")))
      continue;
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

// Builds the easy handle; an error here is a request that cannot be made.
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
  std::string cause = cancelled ? "cancelled"
                      : t.body_too_large
                          ? "response body is larger than " + std::to_string(t.request.max_body_bytes) + " bytes"
                      : t.errbuf[0] ? t.errbuf
                                    : curl_easy_strerror(code);
  if (t.final_headers) return Error{Error::Stage::Body, status, body_error(t.request.url, cause)};
  return Error{Error::Stage::Request, 0, send_error(t.request.url, cause)};
}

// Turns the transfer to the redirect's target: the method as the status asks, credentials only for the
// first request's origin. A text when the next request cannot be made.
std::optional<std::string> prepare_redirect(Transfer& t) {
  CURL* e = t.easy.get();
  long code = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
  if (((code == 301 || code == 302) && t.method == "POST") ||
      (code == 303 && t.method != "GET" && t.method != "HEAD")) {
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
  auto credentials = origin_of(target) == t.first_origin ? Credentials::Send : Credentials::Withhold;
  if (!build_headers(t, credentials)) return send_error(t.request.url, "out of memory");
  return std::nullopt;
}

}  // namespace

struct Client::Impl {
  ClientOptions options;
  base::CurlMulti multi;

  std::mutex mutex;
  std::condition_variable finished;
  std::deque<Transfer*> queued;
  bool stopping = false;
  std::list<Transfer*> running;  // the loop thread's own
  std::thread loop;

  // The loop's thread: an exception (only memory running out) ends every transfer instead of the process.
  void run_guarded() noexcept {
    try {
      run();
    } catch (...) {
      std::lock_guard lock(mutex);
      stopping = true;
      for (Transfer* t : running) {
        curl_multi_remove_handle(multi.get(), t->easy.get());
        t->error.emplace();  // an empty text: get() words it
        t->finished = true;
      }
      for (Transfer* t : queued) {
        t->error.emplace();
        t->finished = true;
      }
      finished.notify_all();
    }
  }

  void run() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        for (Transfer* t : queued) {
          curl_multi_add_handle(multi.get(), t->easy.get());
          running.push_back(t);
        }
        queued.clear();
      }
      int still_running = 0;
      curl_multi_perform(multi.get(), &still_running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        CURLcode result = msg->data.result;
        if (t->next_url && (result == CURLE_OK || t->redirect_body_dropped)) {
          if (follow(*t)) continue;  // else finish() reports what follow() refused
        }
        finish(*t, result, false);
        running.remove(t);
      }
      for (auto it = running.begin(); it != running.end();) {
        Transfer* t = *it;
        if (t->request.cancel && t->request.cancel->load()) {
          finish(*t, CURLE_ABORTED_BY_CALLBACK, true);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
      curl_multi_poll(multi.get(), nullptr, 0, running.empty() ? kIdlePollMs : kCancelPollMs, nullptr);
    }
    for (Transfer* t : running) finish(*t, CURLE_ABORTED_BY_CALLBACK, true);
  }

  // Sends the transfer's next request; false when it cannot, with the refusal kept for finish().
  bool follow(Transfer& t) {
    curl_multi_remove_handle(multi.get(), t.easy.get());
    t.refused_redirect = prepare_redirect(t);
    if (t.refused_redirect) return false;
    curl_multi_add_handle(multi.get(), t.easy.get());
    return true;
  }

  void finish(Transfer& t, CURLcode code, bool cancelled) {
    curl_multi_remove_handle(multi.get(), t.easy.get());
    auto error = outcome(t, code, cancelled);
    std::lock_guard lock(mutex);
    t.error = std::move(error);
    t.finished = true;
    finished.notify_all();
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi.get());
    if (loop.joinable()) loop.join();
  }
};

void append_body(std::string& body, std::string_view piece, std::uint64_t cap) {
  std::size_t needed = body.size() + piece.size();
  if (cap != 0 && needed > body.capacity() && needed > kLargeBody && needed <= cap)
    body.reserve(static_cast<std::size_t>(cap));
  body.append(piece);
}

std::expected<Client, std::string> Client::create(ClientOptions options) {
  ensure_global_init();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->multi.reset(curl_multi_init());
  if (!impl->multi) return std::unexpected("HTTP client could not be created: out of memory");
  // Keep every connection of a burst for the next one instead of libcurl's default of a few.
  curl_multi_setopt(impl->multi.get(), CURLMOPT_MAXCONNECTS, kMaxPooledConnections);
  try {
    impl->loop = std::thread([raw = impl.get()] { raw->run_guarded(); });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("HTTP client could not be created: ") + e.what());
  }
  return Client(std::move(impl));
}

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::expected<Response, Error> Client::send(Request request) const {
  Transfer t;
  t.options = &impl_->options;
  t.request = std::move(request);
  t.response.body = std::move(t.request.body_storage);
  t.response.body.clear();
  if (auto failed = prepare(t)) return std::unexpected(Error{Error::Stage::Request, 0, std::move(*failed)});
  {
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopping)
      return std::unexpected(Error{Error::Stage::Request, 0, send_error(t.request.url, "cancelled")});
    impl_->queued.push_back(&t);
  }
  curl_multi_wakeup(impl_->multi.get());
  std::unique_lock lock(impl_->mutex);
  impl_->finished.wait(lock, [&] { return t.finished; });
  if (t.error) {
    if (t.error->text.empty()) t.error->text = send_error(t.request.url, "out of memory");
    return std::unexpected(std::move(*t.error));
  }
  return std::move(t.response);
}

}  // namespace base::net
