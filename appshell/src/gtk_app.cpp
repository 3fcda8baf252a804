/*
 * Runs the application on GTK's main loop. run creates the web context, sets up the plugins,
 * builds each configured window with a Bridge that routes page calls to plugins, fires Ready, then
 * blocks in gtk_main. Work reaches the main loop through the MainQueue: emit, emit_to,
 * send_to_channel, request_exit and window removal all post, so they run there in order. An exit
 * goes through handle_exit_request, where plugins may prevent it, then announce_exit, where they
 * may change the code, before gtk_main_quit.
 */
#include "gtk_app.hpp"

#include "appshell/paths.hpp"
#include "bridge.hpp"
#include "own_origin.hpp"
#include "painting.hpp"
#include "router.hpp"
#include "web_context.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

namespace appshell {

namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// Uses at least four workers, more on machines with more hardware threads; a hardware_concurrency
// of 0 still gives 4.
std::size_t core_workers() { return std::max(4u, std::thread::hardware_concurrency()); }

// The end of a desktop session (SIGTERM) and Ctrl+C (SIGINT) take the same road as a quit from the menu.
gboolean on_stop_signal(gpointer self) {
  // Posts the request instead of handling it inside the signal source. G_SOURCE_CONTINUE keeps the
  // handler installed, so a prevented exit can be asked for again by a later signal.
  static_cast<App*>(self)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkApp::GtkApp(Config config, AppParts parts)
    : config_(std::move(config)), parts_(std::move(parts)), queue_(g_main_context_default()), pool_(core_workers()) {}

GtkApp::~GtkApp() = default;

const Config& GtkApp::config() const { return config_; }

void GtkApp::post(std::function<void()> task) { queue_.post(std::move(task)); }

void GtkApp::spawn(std::function<void()> task) { pool_.spawn(std::move(task)); }

ResourceTable& GtkApp::resources() { return resources_; }

EventHub& GtkApp::events() { return events_; }

// operator[] creates an empty std::any the first time a type is asked for.
std::any& GtkApp::state_slot(std::type_index type) { return state_[type]; }

std::expected<std::filesystem::path, std::string> GtkApp::app_data_dir() const {
  return appshell::app_data_dir(config_.identity.identifier);
}

std::expected<std::filesystem::path, std::string> GtkApp::resource_dir() const { return appshell::resource_dir(); }

Window* GtkApp::window(std::string_view label) { return web_window(label); }

WebWindow* GtkApp::web_window(std::string_view label) {
  auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->label() == label; });
  return it == windows_.end() ? nullptr : it->get();
}

// A listener whose window no longer exists is skipped.
void GtkApp::deliver_event(const EventHub::Listener& listener, std::string_view event, const nlohmann::json& payload) {
  if (WebWindow* target = web_window(listener.window))
    target->deliver(listener.handler, {{"event", event}, {"id", listener.id}, {"payload", payload}});
}

void GtkApp::emit(std::string_view event, const nlohmann::json& payload) {
  // The event name and payload are copied into the task, because the caller's string_view may not
  // live until the task runs.
  post([this, event = std::string(event), payload] {
    for (const auto& listener : events_.listeners_of(event)) deliver_event(listener, event, payload);
  });
}

void GtkApp::emit_to(std::string_view window, std::string_view event, const nlohmann::json& payload) {
  post([this, window = std::string(window), event = std::string(event), payload] {
    for (const auto& listener : events_.listeners_of(event))
      if (listener.window == window) deliver_event(listener, event, payload);
  });
}

void GtkApp::send_to_channel(std::string_view channel, const nlohmann::json& message) {
  if (!channel.starts_with(kChannelPrefix)) return;
  // "__CHANNEL__:42" gives callback id 42, and a non-numeric tail gives 0. The message then goes
  // to that id in every window.
  long long id = std::atoll(std::string(channel.substr(kChannelPrefix.size())).c_str());
  post([this, id, message] {
    for (auto& window : windows_) window->deliver(id, message);
  });
}

void GtkApp::request_exit(int code) {
  post([this, code] { handle_exit_request(code); });
}

// Setup runs before the plugin is stored, so a plugin whose setup fails is never added and gets no
// events.
std::expected<void, std::string> GtkApp::add_plugin(Plugin plugin) {
  if (plugin.setup) {
    if (auto done = plugin.setup(*this); !done)
      return std::unexpected("plugin " + plugin.name + " failed to set up: " + done.error());
  }
  parts_.plugins.push_back(std::move(plugin));
  return {};
}

// code is nullopt when the last window closed, and 0 is then used. Any plugin may set
// request.prevented.
void GtkApp::handle_exit_request(std::optional<int> code) {
  ExitRequested request{code};
  RunEvent event{RunEvent::Kind::ExitRequested, &request};
  for (auto& plugin : parts_.plugins)
    if (plugin.on_event) plugin.on_event(*this, event);
  // A prevented exit leaves the main loop running.
  if (request.prevented) return;
  announce_exit(code.value_or(0));
  gtk_main_quit();
}

void GtkApp::announce_exit(int code) {
  Exiting exiting{code};
  RunEvent exit_event{RunEvent::Kind::Exit, nullptr, &exiting};
  for (auto& plugin : parts_.plugins)
    if (plugin.on_event) plugin.on_event(*this, exit_event);
  // A plugin may have changed exiting.code; run returns the stored value.
  exit_code_ = exiting.code;
}

void GtkApp::on_window_event(WebWindow& window, WindowEvent& event) {
  for (auto& handler : parts_.window_handlers) handler(*this, window, event);
  // Handlers run first and may prevent the close; only a close they allow goes on.
  if (event.kind != WindowEvent::Kind::CloseRequested || event.close_prevented) return;
  // A window that is let close is gone; with the last one the application asks to exit.
  event.prevent_close();
  std::string label = window.label();
  post([this, label] {
    // The window's listeners are dropped before the window itself.
    events_.forget_window(label);
    std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
    if (windows_.empty()) handle_exit_request(std::nullopt);
  });
}

void GtkApp::create_window(const WindowConfig& window_config) {
  std::string label = window_config.label;
  // Looks the window up by label on each call, because the bridge is built before the WebWindow
  // exists.
  auto page_is_own = [this, label] {
    WebWindow* w = web_window(label);
    const char* uri = w ? webkit_web_view_get_uri(w->web_view()) : nullptr;
    return uri && is_own_origin(uri, own_origin(config_.page.scheme));
  };
  auto on_call = [this, label](BridgeCall call) {
    // window(label) is null once the window has been removed.
    Invoke invoke{std::move(call.command), std::move(call.args), window(label), std::move(call.responder)};
    Routes routes{config_.capability, parts_.plugins, parts_.invoke_handler};
    route_call(*this, routes, invoke, CallOrigin{label, label, call.own_origin});
  };
  auto bridge = std::make_unique<Bridge>(
      config_.page, config_.services, [this](std::function<void()> task) { post(std::move(task)); }, std::move(on_call),
      std::move(page_is_own));
  WebWindow::Hooks hooks{
      [this](WebWindow& w, WindowEvent& e) { on_window_event(w, e); },
      [this](WebWindow& w) { events_.forget_window(w.label()); },
  };
  // Null when the config has no test settings.
  const TestSettings* test = config_.test ? &*config_.test : nullptr;
  windows_.push_back(std::make_unique<WebWindow>(window_config, config_.page, web_context_.get(), std::move(bridge),
                                                 test, std::move(hooks)));
  windows_.back()->set_icon(config_.icon);
}

std::expected<int, std::string> GtkApp::run() {
  auto data_dir = app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  // Unary + turns the captureless lambda into a plain function pointer for make_web_context. It
  // gives the first window's view, or null when there are no windows.
  auto automation_view = +[](void* self) -> WebKitWebView* {
    auto* app = static_cast<GtkApp*>(self);
    return app->windows_.empty() ? nullptr : app->windows_.front()->web_view();
  };
  // Runs before the web context and any window are made.
  choose_painting();
  web_context_ = make_web_context(config_, *data_dir, automation_view, this);

  for (auto& plugin : parts_.plugins) {
    if (!plugin.setup) continue;
    // The first plugin setup that fails stops run before any window is created.
    if (auto done = plugin.setup(*this); !done)
      return std::unexpected("plugin " + plugin.name + " failed to set up: " + done.error());
  }
  // Windows exist before the app's own setup hook runs, so the hook can look them up.
  for (const auto& window : config_.windows) create_window(window);
  if (parts_.setup) {
    if (auto done = parts_.setup(*this); !done) return std::unexpected(done.error());
  }
  RunEvent ready{RunEvent::Kind::Ready};
  for (auto& plugin : parts_.plugins)
    if (plugin.on_event) plugin.on_event(*this, ready);

  // The signal handlers are installed only after every setup step has succeeded.
  g_unix_signal_add(SIGTERM, on_stop_signal, this);
  g_unix_signal_add(SIGINT, on_stop_signal, this);
  gtk_main();
  // Without an accepted exit, exit_code_ stays unset and run returns 0.
  return exit_code_.value_or(0);
}

}  // namespace appshell
