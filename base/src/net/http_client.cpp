#include "base/net/http_client.hpp"

#include "base/handles.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace base::net {

namespace {

constexpr long max_redirects = 10;
constexpr long max_pooled_connections = 64;
constexpr curl_off_t max_reserve = 64 << 20;
constexpr char protocols[] = "http,https";
// How often running transfers look at their cancel flags.
constexpr int cancel_poll_ms = 50;
constexpr int idle_poll_ms = 1000;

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
bool is_header_value(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string_view trim_ows(std::string_view text) {
  constexpr std::string_view ows = " \t\r\n";
  auto first = text.find_first_not_of(ows);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(ows) - first + 1);
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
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
  std::optional<std::string> block_location;
  HeaderList block_headers;
  std::optional<std::string> refused_redirect;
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
  const std::uint64_t cap = t->options->max_body_bytes;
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
      if (length > 0) t->response.body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, max_reserve)));
    }
    t->response.body.append(data, size * count);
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

// The Location of the block that just ended, resolved against the address it answered.
std::string redirect_target(Transfer& t) {
  base::CurlUrl base(curl_url());
  std::string current = effective_url(t.easy.get());
  if (!base || curl_url_set(base.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
      curl_url_set(base.get(), CURLUPART_URL, t.block_location->c_str(), 0) != CURLUE_OK)
    return *t.block_location;
  char* raw = nullptr;
  if (curl_url_get(base.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return *t.block_location;
  base::CurlString resolved(raw);
  return resolved.get();
}

// Returns false to stop the transfer when the header block ends in a redirect the caller refuses.
bool end_of_block(Transfer& t) {
  long code = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &code);
  bool redirected = code >= 300 && code < 400 && t.block_location;
  if (redirected && t.request.check_redirect) {
    if (auto refusal = t.request.check_redirect(redirect_target(t))) {
      t.refused_redirect = std::move(refusal);
      return false;
    }
  }
  if (code >= 200 && !redirected) {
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
    if (starts_with_ci(line, "http/")) {
      t->block_location.reset();
      t->block_headers.clear();
    } else if (line == "\r\n" || line == "\n") {
      if (!end_of_block(*t)) return 0;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name(trim_ows(line.substr(0, colon)));
      std::string value(trim_ows(line.substr(colon + 1)));
      if (name.size() == 8 && starts_with_ci(name, "location")) t->block_location = value;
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
  return std::ranges::any_of(headers, [&](const auto& h) {
    return h.first.size() == name.size() && starts_with_ci(h.first, name);
  });
}

bool append_header(Transfer& t, const std::string& line) {
  curl_slist* next = curl_slist_append(t.headers.get(), line.c_str());
  if (!next) return false;
  (void)t.headers.release();
  t.headers.reset(next);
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
    if (!append_header(t, name + ": " + value)) return send_error(url_text, "out of memory");
  }
  if (t.request.body || t.request.method == "POST") {
    // No form type guessed for a body the caller did not type, and no 100-continue round trip.
    if (!has_header(t.request.headers, "content-type") && !append_header(t, "Content-Type:"))
      return send_error(url_text, "out of memory");
    if (!append_header(t, "Expect:")) return send_error(url_text, "out of memory");
  }
  set_method(e, t.request);
  const ClientOptions& o = *t.options;
  curl_easy_setopt(e, CURLOPT_CURLU, t.url.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
  // Decoding on; the caller's own Accept-Encoding header, when it sends one, is what goes out.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (!o.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, o.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers.get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, o.low_speed_bytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.low_speed_time.count()));
  // Refuses an announced Content-Length over the cap before any of the body arrives.
  if (o.max_body_bytes != 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_body_bytes));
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
  if (!cancelled && code == CURLE_OK) {
    t.response.status = status;
    const char* type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) t.response.content_type = type;
    return std::nullopt;
  }
  if (t.refused_redirect) return Error{Error::Stage::request, 0, *t.refused_redirect};
  std::string cause = cancelled        ? "cancelled"
                      : t.body_too_large ? "response body is larger than " + std::to_string(t.options->max_body_bytes) + " bytes"
                      : t.errbuf[0]      ? t.errbuf
                                         : curl_easy_strerror(code);
  if (t.final_headers) return Error{Error::Stage::body, status, body_error(t.request.url, cause)};
  return Error{Error::Stage::request, 0, send_error(t.request.url, cause)};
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
        finish(*t, msg->data.result, false);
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
      curl_multi_poll(multi.get(), nullptr, 0, running.empty() ? idle_poll_ms : cancel_poll_ms, nullptr);
    }
    for (Transfer* t : running) finish(*t, CURLE_ABORTED_BY_CALLBACK, true);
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

std::expected<Client, std::string> Client::create(ClientOptions options) {
  ensure_global_init();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->multi.reset(curl_multi_init());
  if (!impl->multi) return std::unexpected("HTTP client could not be created: out of memory");
  // Keep every connection of a burst for the next one instead of libcurl's default of a few.
  curl_multi_setopt(impl->multi.get(), CURLMOPT_MAXCONNECTS, max_pooled_connections);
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
  if (auto failed = prepare(t)) return std::unexpected(Error{Error::Stage::request, 0, std::move(*failed)});
  {
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopping) return std::unexpected(Error{Error::Stage::request, 0, send_error(t.request.url, "cancelled")});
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
