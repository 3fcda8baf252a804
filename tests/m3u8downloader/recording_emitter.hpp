/*
 * Collects every event as a name and payload pair under a mutex, so tests can read back, in
 * emission order, the progress values emitted from worker threads.
 */
#pragma once
// Records "download-progress" payloads from any thread; can run a hook on each event.

#include "appshell/emitter.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <vector>

namespace sablo::test {

class RecordingEmitter : public appshell::Emitter {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::string(event), payload);
    }
    // The hook runs after the lock is released, so it may call progress() or cancel_download
    // without blocking on this mutex.
    if (on_event) on_event(payload);
  }

  std::vector<int> progress() const {
    std::lock_guard lock(mutex_);
    std::vector<int> values;
    for (const auto& [name, payload] : events_) {
      // Only "download-progress" payloads are kept, each read as an int.
      if (name == "download-progress") values.push_back(payload.get<int>());
    }
    return values;
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

  std::function<void(const nlohmann::json&)> on_event;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

}  // namespace sablo::test
