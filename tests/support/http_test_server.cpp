/*
 * Runs a loopback HTTP/1.1 server on its own threads for tests. One acceptor thread polls the
 * listener and starts a worker thread per connection, up to kMaxConnections at once. Each worker
 * wraps its socket in a Connection (plain or TLS), reads request heads and Content-Length bodies,
 * records each request under the shared mutex, then asks the handler for an Answer and writes it,
 * applying any scripted fault. Every wait either polls in 50 ms slices or waits on a condition
 * variable tied to the stopping flag, so the destructor can set that flag under the mutex, wake
 * everyone and join every thread.
 */
#include "http_test_server.hpp"

#include "base/ascii.hpp"
#include "test_tls.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sablo::test {

namespace {

// The acceptor stops taking new work once 64 workers are active. A connection whose head passes 64
// KiB without a blank line is closed.
constexpr int kMaxConnections = 64;
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// Every poll waits at most this long, so loops look at the stopping flag again at least this
// often. This bounds how late a stop is noticed.
constexpr int kPollSliceMs = 50;

using SslPtr = base::Owned<SSL, SSL_free>;

// Only the stored names are lowered, so `name` must already be lower case. Gives the first match,
// or null when none matches.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (base::ascii_lower(n) == name) return &v;
  }
  return nullptr;
}

// One accepted connection: plain or TLS, non-blocking, every wait ends when the server stops.
class Connection {
 public:
  // The socket is made non-blocking so each read and write returns at once, and any waiting goes
  // through wait(), which ends on stop. With a TLS context, an SSL object is made on the same fd.
  // The moving-buffer and partial-write modes let write_all retry from a shifted view and accept
  // partial counts.
  Connection(base::UniqueFd fd, SSL_CTX* tls, const std::atomic<bool>& stopping)
      : fd_(std::move(fd)), stopping_(stopping) {
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
    // The head and the body go out as separate writes: without this the body waits for a delayed ACK.
    int on = 1;
    ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (tls) {
      ssl_.reset(SSL_new(tls));
      SSL_set_fd(ssl_.get(), fd_.get());
      SSL_set_mode(ssl_.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    }
  }

  // A plain connection needs no handshake. For TLS, SSL_accept is retried after each wait it asks
  // for; false on a TLS failure or a stop.
  bool handshake() {
    if (!ssl_) return true;
    for (;;) {
      int r = SSL_accept(ssl_.get());
      if (r == 1) return true;
      if (!wait_for_ssl(r)) return false;
    }
  }

  // Bytes read, 0 at the end of the stream, -1 on an error or when the server stops.
  long read_some(char* buffer, std::size_t size) {
    // For TLS, a clean close from the peer gives 0, and any failure other than a want-read or
    // want-write gives -1. For plain sockets, recv gives 0 at end of stream, EINTR retries, and
    // EAGAIN waits until the socket is readable.
    for (;;) {
      if (ssl_) {
        int r = SSL_read(ssl_.get(), buffer, static_cast<int>(size));
        if (r > 0) return r;
        if (SSL_get_error(ssl_.get(), r) == SSL_ERROR_ZERO_RETURN) return 0;
        if (!wait_for_ssl(r)) return -1;
        continue;
      }
      ssize_t r = ::recv(fd_.get(), buffer, size, 0);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLIN)) return -1;
    }
  }

  // Loops until every byte is out, shrinking the view by each partial count. TLS writes are capped
  // at 1 MiB per call so the size fits the int that SSL_write takes. Plain sends use MSG_NOSIGNAL,
  // so a hung-up client gives an error rather than SIGPIPE.
  bool write_all(std::string_view data) {
    while (!data.empty()) {
      if (ssl_) {
        int r = SSL_write(ssl_.get(), data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (r > 0) {
          data.remove_prefix(static_cast<std::size_t>(r));
        } else if (!wait_for_ssl(r)) {
          return false;
        }
        continue;
      }
      ssize_t r = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
      if (r > 0) {
        data.remove_prefix(static_cast<std::size_t>(r));
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait(POLLOUT)) return false;
      } else {
        // A send that returns 0, or any other error, ends the write as failed.
        return false;
      }
    }
    return true;
  }

 private:
  // Polls in 50 ms slices until the fd is ready for `events`. Returns false on a poll error or
  // once stopping is set, which is how every blocked read or write ends at shutdown. Error and
  // hang-up results also count as ready, leaving the next read or write to report them.
  bool wait(short events) {
    while (!stopping_) {
      pollfd p{fd_.get(), events, 0};
      int r = ::poll(&p, 1, kPollSliceMs);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }

  // Turns an SSL failure into the socket wait it asks for; any other error is final.
  bool wait_for_ssl(int result) {
    switch (SSL_get_error(ssl_.get(), result)) {
      case SSL_ERROR_WANT_READ: return wait(POLLIN);
      case SSL_ERROR_WANT_WRITE: return wait(POLLOUT);
      default: return false;
    }
  }

  base::UniqueFd fd_;
  SslPtr ssl_;
  // Refers to the server's flag. It stays valid because the destructor joins every worker before
  // Impl is destroyed.
  const std::atomic<bool>& stopping_;
};

}  // namespace

// Sets only the status and a Location header. The body stays empty, so Content-Length: 0 is sent.
Answer Answer::redirect(std::string location, int status) {
  Answer a;
  a.status = status;
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

// Holds the state shared by the acceptor, the workers and the public methods. The mutex guards
// recorded, accepted, active and workers, and every check of stopping that precedes a condition
// wait.
struct HttpTestServer::Impl {
  Handler handler;
  Tls tls = Tls::Off;
  std::filesystem::path tls_dir;
  SslCtxPtr ssl_ctx;
  base::UniqueFd listener;
  int port = 0;

  // Atomic so that polling loops can read it without the lock. It is set under the mutex so that
  // no condition wait misses it.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::condition_variable slot_free;
  mutable std::condition_variable request_recorded;
  std::condition_variable stop_requested;
  std::vector<RecordedRequest> recorded;
  // accepted counts every connection ever handed to a worker and is what connections() reports.
  // active counts running workers and gates the acceptor at kMaxConnections.
  int accepted = 0;
  int active = 0;
  // A worker sets done as its last step, so the acceptor can join and drop finished threads
  // without blocking long. std::list keeps each Worker at a fixed address, which the worker's
  // lambda holds by reference.
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Worker> workers;
  std::thread acceptor;

  // Waits on stop_requested instead of sleeping, so scripted delays and stalls end as soon as the
  // destructor sets stopping and notifies.
  void sleep_unless_stopped(std::chrono::milliseconds how_long) {
    std::unique_lock lock(mutex);
    stop_requested.wait_for(lock, how_long, [&] { return stopping.load(); });
  }

  // Accepting a connection that fails is skipped. The fd is accepted before the loop waits for a
  // free slot, so at the cap a connection stays open but unserved until some worker ends.
  void accept_loop() {
    while (!stopping) {
      pollfd p{listener.get(), POLLIN, 0};
      if (::poll(&p, 1, kPollSliceMs) <= 0) continue;
      base::UniqueFd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!fd) continue;
      std::unique_lock lock(mutex);
      slot_free.wait(lock, [&] { return stopping || active < kMaxConnections; });
      if (stopping) break;
      ++accepted;
      ++active;
      // Reaps finished workers. done is set under the mutex at the end of the worker's lambda, so
      // join here waits only for that thread to leave the lambda.
      std::erase_if(workers, [](Worker& w) {
        if (!w.done) return false;
        w.thread.join();
        return true;
      });
      Worker& worker = workers.emplace_back();
      // The fd moves into the thread. The reference to worker stays valid because erase_if removes
      // only workers already marked done.
      worker.thread = std::thread([this, &worker, fd = std::move(fd)]() mutable {
        try {
          serve(std::move(fd));
        } catch (...) {
          // A handler that throws drops its connection, as a crashing server would.
        }
        std::lock_guard done(mutex);
        --active;
        worker.done = true;
        slot_free.notify_all();
      });
    }
  }

  // Serves requests one after another on one connection. It reads until a blank line ends the
  // head, parses the head, then reads exactly Content-Length more bytes as the body. Bytes beyond
  // that stay in pending as the start of the next request, so pipelined requests are served in
  // order. Each request is recorded and announced before the handler runs, so a test can see it
  // while its answer is still delayed. A read failure, end of stream or stop ends the connection
  // without an answer.
  void serve(base::UniqueFd fd) {
    Connection conn(std::move(fd), ssl_ctx.get(), stopping);
    if (!conn.handshake()) return;
    std::string pending;
    char buffer[16 * 1024];
    for (;;) {
      std::size_t head_end;
      while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
        // The limit is checked before each read, so pending can exceed it by up to one 16 KiB
        // buffer before the connection closes.
        if (pending.size() > kMaxHeadBytes) return;
        long n = conn.read_some(buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      RecordedRequest request = parse_head(std::string_view(pending).substr(0, head_end));
      // The +4 also removes the CRLFCRLF that ends the head.
      pending.erase(0, head_end + 4);
      if (const std::string* length = find_header(request.headers, "content-length")) {
        // Without a Content-Length header the body is left empty and no bytes are taken for it.
        std::size_t want = std::strtoul(length->c_str(), nullptr, 10);
        while (pending.size() < want) {
          long n = conn.read_some(buffer, sizeof buffer);
          if (n <= 0) return;
          pending.append(buffer, static_cast<std::size_t>(n));
        }
        request.body = pending.substr(0, want);
        pending.erase(0, want);
      }
      const std::string* connection = find_header(request.headers, "connection");
      // Follows the HTTP/1.1 default: the connection is kept unless the client sent Connection:
      // close, in any case.
      bool keep_alive = !(connection && base::equals_ignoring_ascii_case(*connection, "close"));
      {
        std::lock_guard lock(mutex);
        recorded.push_back(request);
      }
      request_recorded.notify_all();
      Answer answer = handler(request);
      // A failed send or a faulted answer returns false, and the worker then ends and closes the
      // socket.
      if (!send_answer(conn, answer) || !keep_alive) return;
    }
  }

  // Splits the request line at its first two spaces into method and target. Each following line is
  // split at its first colon, with leading spaces trimmed from the value only. Example: "GET
  // /a?b=1 HTTP/1.1\r\nHost: x" gives method GET, target /a?b=1 and one header (Host, x). Lines
  // without a colon are skipped.
  static RecordedRequest parse_head(std::string_view head) {
    RecordedRequest r;
    std::size_t line_end = head.find("\r\n");
    std::string_view first = head.substr(0, line_end);
    std::size_t sp1 = first.find(' ');
    std::size_t sp2 = first.find(' ', sp1 + 1);
    r.method = std::string(first.substr(0, sp1));
    r.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    while (line_end != std::string_view::npos) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string_view line = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return r;
  }

  // Returns true only when the whole answer was written and the connection may serve another
  // request; every fault returns false, so serve closes the connection. The delay runs first and
  // ends early on a stop. The head always states the full body length, so with DropBody or
  // StallBody a 10-byte body goes out as Content-Length: 10 followed by 5 bytes.
  bool send_answer(Connection& conn, const Answer& answer) {
    sleep_unless_stopped(answer.delay);
    if (stopping) return false;
    using Fault = Answer::Fault;
    if (answer.fault == Fault::Drop) return false;
    if (answer.fault == Fault::Stall) {
      sleep_unless_stopped(std::chrono::hours(1));
      return false;
    }
    // A deliberately odd reason phrase: the client must never show the server's own.
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted Reason\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n";
    if (answer.fault == Fault::Drip) {
      if (!conn.write_all(head)) return false;
      for (char byte : answer.body) {
        sleep_unless_stopped(std::chrono::milliseconds(200));
        if (stopping || !conn.write_all(std::string_view(&byte, 1))) return false;
      }
      return true;
    }
    if (answer.fault == Fault::DropBody || answer.fault == Fault::StallBody) {
      if (!conn.write_all(head) || !conn.write_all(std::string_view(answer.body).substr(0, answer.body.size() / 2))) {
        return false;
      }
      if (answer.fault == Fault::StallBody) sleep_unless_stopped(std::chrono::hours(1));
      return false;
    }
    return conn.write_all(head) && conn.write_all(answer.body);
  }
};

HttpTestServer::HttpTestServer(Handler handler, Tls tls) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->tls = tls;
  if (tls == Tls::On) {
    // OpenSSL writes with write(), which raises SIGPIPE when the client has hung up (as one does on a body
    // over its cap): the test process must outlive that.
    std::signal(SIGPIPE, SIG_IGN);
    // mkdtemp replaces the XXXXXX in place, hence it is passed dir's own buffer. The directory
    // holds ca.pem and is removed by the destructor.
    std::string dir = (std::filesystem::temp_directory_path() / "sablo-test-tls-XXXXXX").string();
    if (!::mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    impl_->tls_dir = dir;
    impl_->ssl_ctx = make_test_server_context(impl_->tls_dir / "ca.pem");
  }
  impl_->listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (!impl_->listener || ::bind(impl_->listener.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(impl_->listener.get(), 128) != 0 ||
      ::getsockname(impl_->listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("test server cannot listen on loopback");
  }
  impl_->port = ntohs(addr.sin_port);
  impl_->acceptor = std::thread([this] { impl_->accept_loop(); });
}

// Shuts down in order: it sets stopping, wakes the acceptor's slot wait and every delay sleep, and
// joins the acceptor so no new worker can start. It then joins each remaining worker. Polling
// loops notice the flag within 50 ms.
HttpTestServer::~HttpTestServer() {
  {
    // Under the lock, so that a delay between its check and its wait still hears of the stop.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->slot_free.notify_all();
  impl_->stop_requested.notify_all();
  impl_->acceptor.join();
  for (auto& worker : impl_->workers) worker.thread.join();
  if (!impl_->tls_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(impl_->tls_dir, ignored);
  }
}

std::string HttpTestServer::base_url() const {
  return std::string(impl_->tls == Tls::On ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

// With TLS off, tls_dir is empty, so this is the relative path ca.pem.
std::filesystem::path HttpTestServer::ca_file() const { return impl_->tls_dir / "ca.pem"; }

// Returns a copy taken under the lock, so callers can read it while workers keep recording.
std::vector<RecordedRequest> HttpTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

// The predicate form handles spurious wakeups and counts requests recorded before the call, so it
// returns true at once if `count` is already reached.
bool HttpTestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->request_recorded.wait_for(lock, bound, [&] { return impl_->recorded.size() >= count; });
}

int HttpTestServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

// The table moves into the returned function. Each hit returns a copy of its Answer, so concurrent
// workers only read the shared table.
HttpTestServer::Handler HttpTestServer::routes(std::map<std::string, Answer> table) {
  return [table = std::move(table)](const RecordedRequest& request) {
    if (auto it = table.find(request.target); it != table.end()) return it->second;
    Answer missing;
    missing.status = 404;
    missing.body = "<html><body>Not Found</body></html>\n";
    return missing;
  };
}

}  // namespace sablo::test
