#pragma once
// Decodes the pages' large messages on a thread of its own, one at a time in the order they came, so that
// parsing tens of megabytes never holds the main loop; each result is handed back through `post`.

#include "base/handles.hpp"
#include "bridge_message.hpp"

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace appshell {

class BridgeDecoder {
 public:
  using Decoded = std::expected<PageMessage, std::string>;
  using Post = std::function<void(std::function<void()>)>;

  BridgeDecoder(std::string key, Post post);
  // Finishes the message under way and drops those after it; results already handed to `post` still run.
  ~BridgeDecoder();
  BridgeDecoder(const BridgeDecoder&) = delete;
  BridgeDecoder& operator=(const BridgeDecoder&) = delete;

  // `done` receives the result wherever `post` runs its work, after the results of every earlier message.
  // The text is taken as WebKit handed it, so that tens of megabytes are not copied on the main thread.
  void decode(base::GCharPtr text, std::function<void(Decoded)> done);

 private:
  struct Job {
    base::GCharPtr text;
    std::function<void(Decoded)> done;
  };

  void work(const std::stop_token& stop);

  const std::string key_;
  const Post post_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> jobs_;
  std::jthread thread_;  // started with the first message; last, so that it stops before the rest goes
};

}  // namespace appshell
