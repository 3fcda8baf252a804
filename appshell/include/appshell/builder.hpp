#pragma once
// The builder that collects hooks, plugins and handlers, then runs the application.

#include "appshell/app.hpp"
#include "appshell/config.hpp"
#include "appshell/invoke.hpp"
#include "appshell/plugin.hpp"
#include "appshell/window.hpp"
#include "appshell/window_event.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace appshell {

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
