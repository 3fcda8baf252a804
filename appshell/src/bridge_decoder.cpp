/*
 * Runs one worker thread that takes jobs from a mutex-guarded queue in the order `decode` pushed
 * them, decodes each with `decode_bridge_message` under the bridge's key, and hands each result
 * back through `post`. The thread is started lazily by the first `decode`.
 */
#include "bridge_decoder.hpp"

#include <memory>

namespace appshell {

BridgeDecoder::BridgeDecoder(std::string key, Post post) : key_(std::move(key)), post_(std::move(post)) {}

BridgeDecoder::~BridgeDecoder() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void BridgeDecoder::decode(base::GCharPtr text, std::function<void(Decoded)> done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(text), std::move(done)});
  }
  wake_.notify_one();
  if (!thread_.joinable()) thread_ = std::jthread([this](const std::stop_token& stop) { work(stop); });
}

void BridgeDecoder::work(const std::stop_token& stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The wait returns false once a stop is requested, so the worker leaves even when jobs are
      // still queued.
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    auto decoded = std::make_shared<Decoded>(decode_bridge_message(job.text.get(), key_));
    job.text.reset();  // the message's memory goes before its calls are routed
    // The result is held by a `shared_ptr`, so copying the posted function does not copy the
    // decoded message.
    post_([done = std::move(job.done), decoded] { done(std::move(*decoded)); });
  }
}

}  // namespace appshell
