/*
 * A blocking HTTP GET client built on the libcurl multi interface. Client::create starts one loop
 * thread that drives the multi handle. get() builds a Transfer on the caller's stack, queues it
 * under the mutex, wakes the loop and waits on the condition variable until the loop marks it
 * finished. The loop adds queued transfers, performs them and checks cancel flags about every 50
 * ms. It turns each result into a Response or an Error whose stage tells whether the final
 * response headers had arrived. Destroying the client stops the loop and joins it.
 */
#include "net/http_client.hpp"

#include "appshell/handles.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace sablo::net {

namespace {

constexpr long max_redirects = 10;
constexpr long max_pooled_connections = 64;
// At most 64 MiB is reserved up front from an announced length; a larger body grows as it arrives.
constexpr curl_off_t max_reserve = 64 << 20;
// Applies to the first request and to every redirect.
constexpr char protocols[] = "http,https";
// How often running transfers look at their cancel flags.
constexpr int cancel_poll_ms = 50;
// The wait used when nothing runs. A get() still wakes the loop at once through curl_multi_wakeup.
constexpr int idle_poll_ms = 1000;

struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A function-local static, so curl_global_init runs once, on the first Client::create, even when
// threads race.
void ensure_global_init() { static GlobalInit once; }

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only text is folded, so the prefix must already be lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// One transfer: owned by the caller of get() until the loop reports it finished.
struct Transfer {
  // Points at the owning client's options and is set by get().
  const ClientOptions* options = nullptr;
  Request request;
  appshell::CurlEasy easy;
  appshell::CurlUrl url;
  appshell::CurlHeaders headers;
  // libcurl writes its detailed message here, and outcome prefers it over curl_easy_strerror.
  char errbuf[CURL_ERROR_SIZE] = {};
  Response response;
  // The header block of the final (not redirected) response has ended.
  bool final_headers = false;
  // Whether the current header block has a Location line. Each status line resets it.
  bool block_has_location = false;
  bool body_too_large = false;

  // finished and error are written by the loop thread under the client's mutex and read by get()
  // after its wait.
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
  // A cap of 0 means no limit. With a cap of 1000, 900 bytes held and a 200-byte chunk, the
  // transfer stops.
  if (cap != 0 && t->response.body.size() + size * count > cap) {
    t->body_too_large = true;
    return 0;  // libcurl then ends the transfer
  }
  try {
    if (t->response.body.empty()) {
      // One allocation for the announced length instead of a copy at every doubling.
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      // Reserved only before the first chunk.
      if (length > 0) t->response.body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, max_reserve)));
    }
    t->response.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;  // libcurl ends the transfer with a write error
  }
  return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each response of a redirect chain opens a new block with its status line.
  if (starts_with_ci(line, "http/")) {
    t->block_has_location = false;
  } else if (starts_with_ci(line, "location:")) {
    t->block_has_location = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &code);
    bool redirected = code >= 300 && code < 400 && t->block_has_location;
    // 1xx blocks never set the flag. A 304, or a 3xx without Location, counts as final, and a 302
    // with Location is followed.
    if (code >= 200 && !redirected) t->final_headers = true;
  }
  return size * count;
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
  for (const auto& [name, value] : t.request.headers) {
    std::string line = name + ": " + value;
    // curl_slist_append returns the head, which is the old head once the list is non-empty.
    // Releasing before reset keeps the handle from freeing the list it takes back. On failure the
    // old list stays owned.
    curl_slist* next = curl_slist_append(t.headers.get(), line.c_str());
    if (!next) return send_error(url_text, "out of memory");
    (void)t.headers.release();
    t.headers.reset(next);
  }
  const ClientOptions& o = *t.options;
  // The easy handle reads the parsed URL handle, which lives in the same Transfer for the whole
  // transfer.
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
  // Keeps libcurl from using signals, which a multi-threaded process needs.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  // Lets the loop find the Transfer from the easy handle of a done message.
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
  // The causes are checked in priority order: cancellation, the body cap, libcurl's detailed text,
  // then its generic text.
  std::string cause = cancelled        ? "cancelled"
                      : t.body_too_large ? "response body is larger than " + std::to_string(t.options->max_body_bytes) + " bytes"
                      : t.errbuf[0]      ? t.errbuf
                                         : curl_easy_strerror(code);
  // Once the final headers had arrived, the error carries the status as a body-stage error; before
  // that it is a request-stage error with status 0.
  if (t.final_headers) return Error{Error::Stage::body, status, body_error(t.request.url, cause)};
  return Error{Error::Stage::request, 0, send_error(t.request.url, cause)};
}

}  // namespace

struct Client::Impl {
  ClientOptions options;
  appshell::CurlMulti multi;

  std::mutex mutex;
  std::condition_variable finished;
  std::deque<Transfer*> queued;
  bool stopping = false;
  // Only the loop thread touches this list, so it needs no lock.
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
        // Handles are added while holding the lock, so get() never sees its transfer half queued.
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
        // finish removes the handle before reading its results.
        finish(*t, msg->data.result, false);
        running.remove(t);
      }
      for (auto it = running.begin(); it != running.end();) {
        Transfer* t = *it;
        // Flags are checked between polls, so a cancel takes effect within about cancel_poll_ms
        // while transfers run.
        if (t->request.cancel && t->request.cancel->load()) {
          finish(*t, CURLE_ABORTED_BY_CALLBACK, true);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
      // Returns early on socket activity or on curl_multi_wakeup from get() or the destructor.
      curl_multi_poll(multi.get(), nullptr, 0, running.empty() ? idle_poll_ms : cancel_poll_ms, nullptr);
    }
    // Transfers still running at stop end as cancelled, so their get() calls return.
    for (Transfer* t : running) finish(*t, CURLE_ABORTED_BY_CALLBACK, true);
  }

  void finish(Transfer& t, CURLcode code, bool cancelled) {
    curl_multi_remove_handle(multi.get(), t.easy.get());
    auto error = outcome(t, code, cancelled);
    // After the lock is released, get() may return and destroy t, so nothing touches t later.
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
    // Wakes curl_multi_poll so that the loop sees stopping without waiting out its timeout.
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
    // The thread keeps the raw Impl pointer. Impl stays at the same address when the unique_ptr
    // moves into Client.
    impl->loop = std::thread([raw = impl.get()] { raw->run_guarded(); });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("HTTP client could not be created: ") + e.what());
  }
  return Client(std::move(impl));
}

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A move transfers the unique_ptr only; Impl and the loop's pointer to it stay where they are.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::expected<Response, Error> Client::get(Request request) const {
  // The Transfer lives on the caller's stack and libcurl's callbacks hold its address, so get()
  // must not return before the loop marks it finished.
  Transfer t;
  t.options = &impl_->options;
  t.request = std::move(request);
  t.response.body = std::move(t.request.body_storage);
  // clear keeps the borrowed capacity, so on_body appends into memory already allocated.
  t.response.body.clear();
  if (auto failed = prepare(t)) return std::unexpected(Error{Error::Stage::request, 0, std::move(*failed)});
  {
    std::unique_lock lock(impl_->mutex);
    // Once stopping is set, no transfer is queued, since the loop no longer takes any.
    if (impl_->stopping) return std::unexpected(Error{Error::Stage::request, 0, send_error(t.request.url, "cancelled")});
    impl_->queued.push_back(&t);
  }
  curl_multi_wakeup(impl_->multi.get());
  std::unique_lock lock(impl_->mutex);
  impl_->finished.wait(lock, [&] { return t.finished; });
  if (t.error) {
    // run_guarded leaves the text empty; the URL is known only here.
    if (t.error->text.empty()) t.error->text = send_error(t.request.url, "out of memory");
    return std::unexpected(std::move(*t.error));
  }
  return std::move(t.response);
}

}  // namespace sablo::net
