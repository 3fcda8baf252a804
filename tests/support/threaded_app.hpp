#pragma once
// An App for plugin tests: a temporary data folder (under the system's temporary folder or a test's own),
// real worker threads, posts run at once, and every emitted event and channel message recorded.

#include "appshell/app.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sablo::test {

class ThreadedApp : public appshell::App {
 public:
  explicit ThreadedApp(appshell::Config config = {},
                       const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~ThreadedApp() override;

  [[nodiscard]] const appshell::Config& config() const override { return config_; }
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void send_to_channel(std::string_view channel, const nlohmann::json& message) override;
  void spawn(std::function<void()> task) override;
  void post(std::function<void()> task) override;
  void request_exit(int) override {}
  [[nodiscard]] appshell::Window* window(std::string_view) override { return nullptr; }
  [[nodiscard]] appshell::ResourceTable& resources() override { return resources_; }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir() const override { return data_dir_; }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> resource_dir() const override { return data_dir_; }

  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }
  [[nodiscard]] std::vector<nlohmann::json> channel_messages(std::string_view channel) const;

  // Runs the plugin's setup hook, then calls its command and waits (up to a minute) for the envelope
  // {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
  void install(const appshell::Plugin& plugin);
  nlohmann::json call(const appshell::Plugin& plugin, const std::string& command,
                      nlohmann::json args = nlohmann::json::object(),
                      const std::optional<appshell::CommandScope>& scope = std::nullopt);
  // The same without waiting.
  std::future<nlohmann::json> call_async(const appshell::Plugin& plugin, const std::string& command,
                                         nlohmann::json args,
                                         const std::optional<appshell::CommandScope>& scope = std::nullopt);

 protected:
  [[nodiscard]] std::any& state_slot(std::type_index type) override { return state_[type]; }

 private:
  appshell::Config config_;
  std::filesystem::path data_dir_;
  appshell::ResourceTable resources_;
  std::map<std::type_index, std::any> state_;
  mutable std::mutex mutex_;
  std::recursive_mutex main_;  // posts and calls run one at a time, as on a main thread
  std::vector<std::thread> workers_;
  std::map<std::string, std::vector<nlohmann::json>, std::less<>> channels_;
};

// The value of a resolved envelope; fails the test on a rejection.
nlohmann::json value_of(const nlohmann::json& envelope);

}  // namespace sablo::test
