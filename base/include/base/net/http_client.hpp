#pragma once
// The program's HTTP client over libcurl. One Client is one connection pool: send() may be called from
// many threads at once and the transfers then run side by side on that pool; send_async() hands a
// transfer to the pool without a thread waiting for it.
//
// Every request: http and https only (also after a redirect), the URL parsed strictly (no scheme is
// guessed), redirects followed up to 10 times, gzip (and what else libcurl decodes) undone, a connect
// timeout and a low-speed limit, the request headers sent in the order given.
//
// Redirects are followed here, one request at a time, so that every check sees exactly the address the
// next request goes to. A response whose Location headers disagree is refused. Authorization and Cookie
// headers go only to the first request's origin (scheme, host and port), and not again on that request once
// a redirect has left it.
//
// Failure texts, the client's "display text" that callers pass on:
//   "HTTP client could not be created: {cause}"
//   "error sending request for url ({url}): {cause}"   no usable response (bad URL, connection, TLS,
//                                                       time-out, a redirect refused, cancel)
//   "error reading response body from url ({url}): {cause}"   the response began, its body failed
// {cause} is libcurl's own detail for the failure, "cancelled" when the cancel flag stopped it,
// "response body is larger than {max_body_bytes} bytes", "Maximum (10) redirects followed",
// "redirect to a protocol other than http or https: {target}" or
// "the response has several Location headers that disagree".

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ClientOptions {
  std::string user_agent;  // empty: libcurl sends no User-Agent
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // A transfer slower than low_speed_bytes per second for low_speed_time is given up.
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{60};
  // Trust these CA certificates instead of the system store (tests name their own CA here).
  std::optional<std::filesystem::path> ca_file;
  // At most this many connections to one host at a time, the transfers beyond them waiting for one to
  // come free; 0: no limit.
  long max_host_connections = 0;
  // At most this many transfers in libcurl's multi handle at once, the others waiting in the order sent;
  // libcurl's cost for each finished transfer grows with the transfers in its handle, so a burst of
  // thousands would otherwise slow every one of them. A transfer's timeouts start when it leaves the wait;
  // 0: no limit.
  std::size_t max_transfers = 64;
};

struct ResponseHead {
  long status = 0;
  HeaderList headers;  // the final response's headers in order, duplicates kept, values trimmed
  std::string url;     // the final address, after redirects
};

struct Request {
  std::string url;
  // A POST redirected with 301 or 302, and any method but GET and HEAD redirected with 303, goes on as a
  // GET without its body; 307 and 308 keep both.
  std::string method = "GET";
  HeaderList headers;  // names must be tokens; values hold no CR, LF or NUL
  std::optional<std::string> body;
  // A body larger than this (as announced, or as it arrives, decoded) fails the transfer; 0: no cap.
  std::uint64_t max_body_bytes = 0;
  // Raised from any thread: the transfer stops within about 50 ms with the cause "cancelled", also while it
  // waits for its turn.
  const std::atomic<bool>* cancel = nullptr;
  // The whole request, redirects and body included, fails once this has passed since it went out, after its
  // wait for room among ClientOptions::max_transfers (libcurl's "Operation timed out" as the cause); 0: only
  // the connect timeout and the low-speed limit end it.
  std::chrono::milliseconds time_limit{0};
  // Emptied and used as the response body, so that a caller fetching many bodies can reuse one buffer's
  // memory instead of fresh pages for each.
  std::string body_storage;
  // Asked before each redirect is followed, with the next request's address; a text refuses it and is the
  // request's whole error text.
  std::function<std::optional<std::string>(const std::string& target)> check_redirect;
  // Streaming: called once the final response's head has arrived, then with each piece of its body
  // (content coding undone), on the client's own thread; Response::body then stays empty. They must not
  // throw.
  std::function<void(const ResponseHead&)> on_head;
  std::function<void(std::string_view piece)> on_body;
};

struct Response {
  long status = 0;
  std::string content_type;  // the Content-Type header, empty when absent
  std::string body;          // the whole body as bytes, content coding undone
  HeaderList headers;        // as ResponseHead::headers
  std::string url;           // the final address, after redirects
};

struct Error {
  enum class Stage { Request, Body };
  Stage stage = Stage::Request;
  long status = 0;  // the response status when Stage::Body, else 0
  std::string text;
};

using Outcome = std::expected<Response, Error>;

class Client {
 public:
  [[nodiscard]] static std::expected<Client, std::string> create(ClientOptions options);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  // Transfers still under way end as cancelled, each reporting to its `done` before this returns.
  ~Client();

  // Blocks until the whole response has arrived, failed or been cancelled.
  [[nodiscard]] Outcome send(Request request) const;
  // Returns at once; `done` is called exactly once with the outcome, on the client's own thread (or on
  // the caller's, when the request cannot be made). It runs while the client's other transfers wait, so
  // it must be short and must not block or throw.
  void send_async(Request request, std::function<void(Outcome)> done) const;
  [[nodiscard]] Outcome get(Request request) const { return send(std::move(request)); }

 private:
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Appends a piece of a body that may grow to `cap` bytes (0: no cap). Past 1 MiB the whole cap is reserved
// at once (address space only: pages are touched as bytes arrive), so that a large body is never copied
// while it grows and its memory stays within the cap.
void append_body(std::string& body, std::string_view piece, std::uint64_t cap);

// The body as text: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) chooses the encoding and is dropped,
// else the charset of the Content-Type, else UTF-8; sequences invalid in that encoding become U+FFFD.
[[nodiscard]] std::string body_text(const Response& response);

}  // namespace base::net
