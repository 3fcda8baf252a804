/*
 * Declares GtkApp, the App implementation that owns the windows, the main-loop queue, the worker
 * pool, the event listeners, the resources and the per-type state. It also declares AppParts, the
 * hooks and plugins handed in at construction.
 */
#pragma once
// The running application over GTK: windows, main-loop queue, worker pool, events, exit requests.

#include "appshell/app.hpp"
#include "appshell/builder.hpp"
#include "appshell/window_event.hpp"
#include "base/handles.hpp"
#include "event_hub.hpp"
#include "main_queue.hpp"
#include "web_window.hpp"
#include "worker_pool.hpp"

#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

// Forward declaration, so this header needs no WebKit include.
typedef struct _WebKitWebContext WebKitWebContext;

namespace appshell {

// setup runs after the windows are built, plugins get run events in this vector's order, and
// window_handlers see each window event before the close handling.
struct AppParts {
  SetupHook setup;
  std::vector<Plugin> plugins;
  std::vector<WindowEventHandler> window_handlers;
  InvokeHandler invoke_handler;
};

class GtkApp final : public App {
 public:
  GtkApp(Config config, AppParts parts);
  ~GtkApp() override;

  // Builds the windows, runs the setup hooks and the main loop; gives the accepted exit's code.
  [[nodiscard]] std::expected<int, std::string> run();

  [[nodiscard]] const Config& config() const override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void send_to_channel(std::string_view channel, const nlohmann::json& message) override;
  void spawn(std::function<void()> task) override;
  void post(std::function<void()> task) override;
  void request_exit(int code) override;
  void announce_exit(int code) override;
  [[nodiscard]] std::expected<void, std::string> add_plugin(Plugin plugin) override;
  [[nodiscard]] Window* window(std::string_view label) override;
  [[nodiscard]] ResourceTable& resources() override;
  [[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir() const override;
  [[nodiscard]] std::expected<std::filesystem::path, std::string> resource_dir() const override;

  [[nodiscard]] WebWindow* web_window(std::string_view label);
  [[nodiscard]] EventHub& events();
  void emit_to(std::string_view window, std::string_view event, const nlohmann::json& payload);

 protected:
  // Holds one std::any per type, created empty on first request.
  [[nodiscard]] std::any& state_slot(std::type_index type) override;

 private:
  void create_window(const WindowConfig& window);
  void on_window_event(WebWindow& window, WindowEvent& event);
  void handle_exit_request(std::optional<int> code);
  void deliver_event(const EventHub::Listener& listener, std::string_view event, const nlohmann::json& payload);

  Config config_;
  AppParts parts_;
  // Members are destroyed in reverse order, so the windows go first and the queue and config last.
  MainQueue queue_;
  WorkerPool pool_;
  EventHub events_;
  ResourceTable resources_;
  std::map<std::type_index, std::any> state_;
  base::GObjectPtr<WebKitWebContext> web_context_;
  // unique_ptr keeps each WebWindow at a fixed address while the vector grows, so pointers from
  // web_window stay valid until that window is erased.
  std::vector<std::unique_ptr<WebWindow>> windows_;
  // Set only by announce_exit.
  std::optional<int> exit_code_;
};

}  // namespace appshell
