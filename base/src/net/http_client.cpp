#include "base/net/http_client.hpp"

#include "base/handles.hpp"
#include "failure_text.hpp"
#include "transfer.hpp"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace base::net {

namespace {

// Growing past this, a capped body reserves its whole cap.
constexpr std::size_t kLargeBody = 1 << 20;
constexpr long kMaxPooledConnections = 64;
// How often running transfers look at their cancel flags.
constexpr int kCancelPollMs = 50;
constexpr int kIdlePollMs = 1000;

struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_global_init() { static GlobalInit once; }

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
  curl_multi_setopt(impl->multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, impl->options.max_host_connections);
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
