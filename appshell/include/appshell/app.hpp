#pragma once
// The application: a builder that collects hooks, plugins and handlers, and the running application that
// commands, hooks and plugins are handed.

#include "appshell/config.hpp"
#include "appshell/emitter.hpp"
#include "appshell/invoke.hpp"
#include "appshell/plugin.hpp"
#include "appshell/window.hpp"

#include <nlohmann/json.hpp>

#include <any>
#include <cstdint>
#include <map>
#include <mutex>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace appshell {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Moved, Resized, Destroyed } kind;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// Objects that the page holds by number (a store, a pending request) until it closes them. Each number
// remembers the type it was added with, so a number of another kind finds nothing.
class ResourceTable {
 public:
  using Id = std::uint32_t;
  template <typename T>
  Id add(std::shared_ptr<T> resource) {
    return add_typed(std::type_index(typeid(T)), std::move(resource));
  }
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> get(Id id) const {
    return std::static_pointer_cast<T>(find(id, std::type_index(typeid(T))));
  }
  // False when the number names nothing.
  bool close(Id id);

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> resource;
  };
  Id add_typed(std::type_index type, std::shared_ptr<void> resource);
  [[nodiscard]] std::shared_ptr<void> find(Id id, std::type_index type) const;
  mutable std::mutex mutex_;
  std::map<Id, Entry> resources_;
  Id next_ = 1;
};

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
  template <typename T, typename... Args>
  T& manage(Args&&... args) {
    auto& slot = state_slot(typeid(T));
    slot = std::make_shared<T>(std::forward<Args>(args)...);
    return *std::any_cast<std::shared_ptr<T>&>(slot);
  }

 protected:
  [[nodiscard]] virtual std::any& state_slot(std::type_index type) = 0;
};

// Handles the application's own commands: returns false for a name it does not know.
using InvokeHandler = std::function<bool(App&, Invoke&)>;
using WindowEventHandler = std::function<void(App&, Window&, WindowEvent&)>;
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& setup(SetupHook hook);
  Builder& plugin(Plugin plugin);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(InvokeHandler handler);

  // Builds the application, creates the configured windows, runs the plugins' setup hooks in order and
  // then the setup hook, and runs the main loop until an exit is accepted; the process then ends with
  // that exit's code. Returns only on a failure to build or run.
  [[nodiscard]] std::expected<void, std::string> run(Config config) &&;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace appshell
