#include "base/net/http_client.hpp"

#include "base/handles.hpp"
#include "failure_text.hpp"
#include "transfer.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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
  // Sent and waiting for room in the multi handle, oldest first.
  std::deque<std::unique_ptr<Transfer>> queued;
  bool stopping = false;
  // The loop thread's own: every transfer added to the multi handle, by its address (libcurl's private).
  std::unordered_map<Transfer*, std::unique_ptr<Transfer>> running;
  std::chrono::steady_clock::time_point cancels_looked_at;
  std::thread loop;

  // The loop's thread: an exception (only memory running out) ends every transfer instead of the process.
  void run_guarded() noexcept {
    try {
      run();
    } catch (...) {
      std::deque<std::unique_ptr<Transfer>> left;
      {
        std::lock_guard lock(mutex);
        stopping = true;
        left.swap(queued);
      }
      for (auto& [key, t] : running) {
        curl_multi_remove_handle(multi.get(), t->easy.get());
        left.push_back(std::move(t));
      }
      running.clear();
      for (auto& t : left) fail(*t, "out of memory");
    }
  }

  void run() {
    for (;;) {
      if (!admit()) break;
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
        finish(t, result, false);
      }
      look_at_cancels();
      // The room the finished transfers made goes to the waiting ones before the wait for sockets.
      admit();
      curl_multi_poll(multi.get(), nullptr, 0, running.empty() ? kIdlePollMs : kCancelPollMs, nullptr);
    }
    while (!running.empty()) finish(running.begin()->first, CURLE_ABORTED_BY_CALLBACK, true);
    std::deque<std::unique_ptr<Transfer>> left;
    {
      std::lock_guard lock(mutex);
      left.swap(queued);
    }
    for (auto& t : left) fail(*t, "cancelled");
  }

  // The oldest waiting transfers into the multi handle, as many as it has room for; false once the client
  // is stopping.
  bool admit() {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    while (!queued.empty() && (options.max_transfers == 0 || running.size() < options.max_transfers)) {
      std::unique_ptr<Transfer>& t = queued.front();
      start_time_limit(*t);
      curl_multi_add_handle(multi.get(), t->easy.get());
      Transfer* key = t.get();
      running.emplace(key, std::move(t));
      queued.pop_front();
    }
    return true;
  }

  // The cancel flags, at most once per poll period: the loop wakes for every socket event, and looking at
  // every transfer each time would cost more than the transfers under a burst.
  void look_at_cancels() {
    auto now = std::chrono::steady_clock::now();
    if (now - cancels_looked_at < std::chrono::milliseconds(kCancelPollMs)) return;
    cancels_looked_at = now;
    std::vector<Transfer*> cancelled;
    for (const auto& [t, owned] : running)
      if (is_cancelled(*t)) cancelled.push_back(t);
    for (Transfer* t : cancelled) finish(t, CURLE_ABORTED_BY_CALLBACK, true);
    for (auto& t : take_cancelled_queued()) fail(*t, "cancelled");
  }

  static bool is_cancelled(const Transfer& t) { return t.request.cancel && t.request.cancel->load(); }

  // The waiting transfers whose cancel flag is up, taken out of the wait; the others keep their order.
  std::vector<std::unique_ptr<Transfer>> take_cancelled_queued() {
    std::vector<std::unique_ptr<Transfer>> cancelled;
    std::lock_guard lock(mutex);
    auto kept = std::stable_partition(queued.begin(), queued.end(), [](const auto& t) { return !is_cancelled(*t); });
    std::move(kept, queued.end(), std::back_inserter(cancelled));
    queued.erase(kept, queued.end());
    return cancelled;
  }

  // Sends the transfer's next request; false when it cannot, with the refusal kept for finish().
  bool follow(Transfer& t) {
    curl_multi_remove_handle(multi.get(), t.easy.get());
    t.refused_redirect = prepare_redirect(t);
    if (t.refused_redirect) return false;
    curl_multi_add_handle(multi.get(), t.easy.get());
    return true;
  }

  // Reports a running transfer's outcome and lets it go.
  void finish(Transfer* key, CURLcode code, bool cancelled) {
    auto node = running.extract(key);
    Transfer& t = *node.mapped();
    curl_multi_remove_handle(multi.get(), t.easy.get());
    auto error = outcome(t, code, cancelled);
    if (error) return t.done(std::unexpected(std::move(*error)));
    t.done(std::move(t.response));
  }

  static void fail(Transfer& t, std::string_view cause) {
    t.done(std::unexpected(Error{Error::Stage::Request, 0, send_error(t.request.url, cause)}));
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

void Client::send_async(Request request, std::function<void(Outcome)> done) const {
  auto t = std::make_unique<Transfer>();
  t->options = &impl_->options;
  t->request = std::move(request);
  t->done = std::move(done);
  t->response.body = std::move(t->request.body_storage);
  t->response.body.clear();
  if (auto failed = prepare(*t)) return t->done(std::unexpected(Error{Error::Stage::Request, 0, std::move(*failed)}));
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->stopping) {
      impl_->queued.push_back(std::move(t));
      t = nullptr;
    }
  }
  if (t) return Impl::fail(*t, "cancelled");
  curl_multi_wakeup(impl_->multi.get());
}

Outcome Client::send(Request request) const {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<Outcome> result;
  send_async(std::move(request), [&](Outcome outcome) {
    // Notified under the lock, so that the waiter cannot return and take these away before it is done.
    std::lock_guard lock(mutex);
    result.emplace(std::move(outcome));
    arrived.notify_one();
  });
  std::unique_lock lock(mutex);
  arrived.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}

}  // namespace base::net
