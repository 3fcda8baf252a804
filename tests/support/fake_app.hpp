#pragma once
// A stand-in for the running application in module tests: it records what a module emits and sends,
// queues spawned and posted work until the test runs it, and serves windows and folders that the test
// chose.

#include "appshell/app.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sablo::testing {

class FakeApp : public appshell::App {
 public:
  struct Message {
    std::string name;  // event name or channel
    nlohmann::json payload;
  };

  appshell::Config config_value;
  std::filesystem::path data_dir = "/nonexistent/app-data";
  std::filesystem::path resource_folder = "/nonexistent/resources";

  [[nodiscard]] const appshell::Config& config() const override { return config_value; }

  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(event), payload});
  }
  void send_to_channel(std::string_view channel, const nlohmann::json& message) override {
    std::lock_guard lock(mutex_);
    sent_.push_back({std::string(channel), message});
  }

  void spawn(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    spawned_.push_back(std::move(task));
  }
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  void request_exit(int code) override {
    std::lock_guard lock(mutex_);
    exit_requests_.push_back(code);
  }

  [[nodiscard]] appshell::Window* window(std::string_view label) override {
    const auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : found->second;
  }
  [[nodiscard]] appshell::ResourceTable& resources() override { return resources_; }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir() const override { return data_dir; }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> resource_dir() const override {
    return resource_folder;
  }

  // The window stays the test's; the fake only hands it out by its label.
  void add_window(appshell::Window& window) { windows_[window.label()] = &window; }

  // Runs the spawned tasks (and what they spawn) in order, on the calling thread; returns how many ran.
  std::size_t run_spawned() { return drain(spawned_); }
  std::size_t run_posted() { return drain(posted_); }
  [[nodiscard]] std::size_t pending_spawned() const {
    std::lock_guard lock(mutex_);
    return spawned_.size();
  }

  [[nodiscard]] std::vector<Message> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  [[nodiscard]] std::vector<Message> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  [[nodiscard]] std::vector<int> exit_requests() const {
    std::lock_guard lock(mutex_);
    return exit_requests_;
  }

 protected:
  [[nodiscard]] std::any& state_slot(std::type_index type) override { return state_[type]; }

 private:
  std::size_t drain(std::deque<std::function<void()>>& queue) {
    std::size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (queue.empty()) return ran;
        task = std::move(queue.front());
        queue.pop_front();
      }
      task();
      ++ran;
    }
  }

  mutable std::mutex mutex_;
  std::vector<Message> emitted_, sent_;
  std::deque<std::function<void()>> spawned_, posted_;
  std::vector<int> exit_requests_;
  std::map<std::string, appshell::Window*> windows_;
  appshell::ResourceTable resources_;
  std::unordered_map<std::type_index, std::any> state_;
};

// An invoke whose responder keeps the envelope it was settled with.
struct RecordedInvoke {
  std::shared_ptr<std::optional<nlohmann::json>> envelope = std::make_shared<std::optional<nlohmann::json>>();
  appshell::Invoke invoke;

  RecordedInvoke(std::string command, nlohmann::json args, appshell::Window* window = nullptr)
      : invoke{std::move(command), std::move(args), window,
               appshell::Responder([slot = envelope](nlohmann::json settled) { *slot = std::move(settled); })} {}

  [[nodiscard]] bool settled() const { return envelope->has_value(); }
  // The rejection text, or "" when the call resolved or is still pending.
  [[nodiscard]] std::string error() const {
    return settled() && !(**envelope)["ok"].get<bool>() ? (**envelope)["error"].get<std::string>() : std::string();
  }
  // The resolved value; null when the call was rejected or is still pending.
  [[nodiscard]] nlohmann::json value() const {
    return settled() && (**envelope)["ok"].get<bool>() ? (**envelope)["value"] : nlohmann::json();
  }
};

}  // namespace sablo::testing
