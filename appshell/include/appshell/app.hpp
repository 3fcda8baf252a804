#pragma once
// The running application that commands, hooks and plugins are handed.

#include "appshell/config.hpp"
#include "appshell/emitter.hpp"
#include "appshell/plugin.hpp"
#include "appshell/resource_table.hpp"
#include "appshell/window.hpp"

#include <nlohmann/json.hpp>

#include <any>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace appshell {

// The running application as hooks, plugins and commands see it. The shell implements it over GTK;
// module tests implement it with a fake.
class App : public Emitter {
 public:
  ~App() override = default;

  [[nodiscard]] virtual const Config& config() const = 0;

  // Thread-safe: posts to the main loop and returns at once.
  void emit(std::string_view event, const nlohmann::json& payload) override = 0;
  // Sends one message to a channel the page passed ("__CHANNEL__:<id>"); one channel's messages arrive
  // in order. Thread-safe like emit.
  virtual void send_to_channel(std::string_view channel, const nlohmann::json& message) = 0;

  // Runs blocking work on the worker pool; never waits for it.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs work on the main thread (from any thread); never waits for it.
  virtual void post(std::function<void()> task) = 0;

  // Announces an exit with this code to the run-event hooks; the loop ends unless one holds it back.
  virtual void request_exit(int code) = 0;
  // For a process that is about to end by other means (a restart): delivers the Exit run event with this
  // code to the run-event hooks at once, as an accepted exit would. Main thread only.
  virtual void announce_exit(int code) { (void)code; }

  // Adds a plugin to the running application (main thread only): its setup hook runs at once, then it
  // takes part like those given to the builder. Not pure, so that test fakes need not provide it.
  [[nodiscard]] virtual std::expected<void, std::string> add_plugin(Plugin plugin) {
    return std::unexpected("plugin " + plugin.name + " cannot be added to this application");
  }

  [[nodiscard]] virtual Window* window(std::string_view label) = 0;
  [[nodiscard]] virtual ResourceTable& resources() = 0;
  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> resource_dir() const = 0;

  // State that plugins keep for the application's life, one value per type; main thread only.
  template <typename T>
  T& state() {
    return *std::any_cast<std::shared_ptr<T>&>(state_slot(typeid(T)));
  }
  // The value of type T, or none while nothing made one.
  template <typename T>
  T* find_state() {
    auto* slot = std::any_cast<std::shared_ptr<T>>(&state_slot(typeid(T)));
    return slot ? slot->get() : nullptr;
  }
  template <typename T, typename... Args>
  T& manage(Args&&... args) {
    auto& slot = state_slot(typeid(T));
    slot = std::make_shared<T>(std::forward<Args>(args)...);
    return *std::any_cast<std::shared_ptr<T>&>(slot);
  }

 protected:
  [[nodiscard]] virtual std::any& state_slot(std::type_index type) = 0;
};

}  // namespace appshell
