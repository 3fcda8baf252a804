/*
 * Provides two test doubles that share one log vector. RecordingWindow appends "<label>.<call>"
 * for each window operation, and RecordingApp appends emits, exits and plugin additions, so a test
 * sees app and window calls interleaved in call order. spawn and post run their task at once on
 * the caller's thread, so work a module hands off has finished when the call returns. add_plugin
 * runs a plugin's setup before keeping it, and invoke() then calls a kept plugin's command and
 * returns the envelope its responder received.
 */
#pragma once
// An application without GTK for module tests: records what a module asks of it, and what it asks of
// the windows, in one ordered log; it takes plugins and runs their commands.

#include "appshell/app.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sablo::testing {

class RecordingWindow final : public appshell::Window {
 public:
  // Holds the log by reference, so the log's owner must outlive the window; RecordingApp owns both
  // its windows and the log.
  RecordingWindow(std::string label, std::vector<std::string>& log) : label_(std::move(label)), log_(log) {}

  // apply_mica fails with this message by default; set it to nullopt to let it succeed.
  // acrylic_error starts empty, so apply_acrylic succeeds unless a test sets it.
  std::optional<std::string> mica_error = "mica is not available";
  std::optional<std::string> acrylic_error;
  // Only show and hide change it; is_visible and placement report it.
  bool visible = true;

  const std::string& label() const override { return label_; }
  void show() override {
    note("show");
    visible = true;
  }
  void hide() override {
    note("hide");
    visible = false;
  }
  void set_focus() override { note("set_focus"); }
  void unminimize() override { note("unminimize"); }
  void minimize() override { note("minimize"); }
  void maximize() override { note("maximize"); }
  void unmaximize() override { note("unmaximize"); }
  void toggle_maximize() override { note("toggle_maximize"); }
  // Both queries stay false whatever minimize or maximize calls were made; only the log records
  // those calls.
  bool is_maximized() const override { return false; }
  bool is_minimized() const override { return false; }
  bool is_visible() const override { return visible; }
  // start_dragging and on_placement_change leave no log entry.
  void start_dragging() override {}
  void clear_mica() override { note("clear_mica"); }
  void clear_acrylic() override { note("clear_acrylic"); }
  std::expected<void, std::string> apply_mica(bool dark) override {
    note(dark ? "apply_mica dark" : "apply_mica light");
    if (mica_error) return std::unexpected(*mica_error);
    return {};
  }
  std::expected<void, std::string> apply_acrylic(const appshell::Acrylic& a) override {
    const auto& t = a.tint;
    const auto& f = a.fallback;
    // Logs tint, then fallback, each as red,green,blue,alpha. Example: a window labelled main logs
    // "main.apply_acrylic 1,2,3,4 else 5,6,7,8".
    note("apply_acrylic " + std::to_string(t.red) + "," + std::to_string(t.green) + "," + std::to_string(t.blue) + "," +
         std::to_string(t.alpha) + " else " + std::to_string(f.red) + "," + std::to_string(f.green) + "," +
         std::to_string(f.blue) + "," + std::to_string(f.alpha));
    if (acrylic_error) return std::unexpected(*acrylic_error);
    return {};
  }
  // Only visible is set; every other placement field keeps its default.
  appshell::WindowPlacement placement() const override { return {.visible = visible}; }
  void on_placement_change(std::function<void()>) override {}
  void set_decorated(bool decorated) override { note(decorated ? "set_decorated" : "set_undecorated"); }
  void set_position(int x, int y) override { note("set_position " + std::to_string(x) + "," + std::to_string(y)); }
  void set_size(int width, int height) override {
    note("set_size " + std::to_string(width) + "," + std::to_string(height));
  }
  void fullscreen() override { note("fullscreen"); }

 private:
  void note(const std::string& what) { log_.push_back(label_ + "." + what); }
  std::string label_;
  std::vector<std::string>& log_;
};

class RecordingApp final : public appshell::App {
 public:
  explicit RecordingApp(appshell::Config config = {}) : config_(std::move(config)) {}

  std::vector<std::string> log;  // "emit <event> <payload>", "exit <code>", "plugin <name>", "<window>.<call>"
  std::vector<appshell::Plugin> plugins;
  // When true, add_plugin still logs the name but returns an error, without running setup or
  // keeping the plugin.
  bool refuse_plugins = false;
  // Both app_data_dir and resource_dir return this path, and neither ever reports an error.
  std::filesystem::path data_dir = "/nonexistent";

  // emplace does nothing when the label is taken, so a second call with the same label returns the
  // existing window unchanged.
  RecordingWindow& add_window(const std::string& label) {
    return *windows_.emplace(label, std::make_unique<RecordingWindow>(label, log)).first->second;
  }

  const appshell::Config& config() const override { return config_; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    log.push_back("emit " + std::string(event) + " " + payload.dump());
  }
  void send_to_channel(std::string_view, const nlohmann::json&) override {}
  void spawn(std::function<void()> task) override { task(); }
  void post(std::function<void()> task) override { task(); }
  void request_exit(int code) override { log.push_back("exit " + std::to_string(code)); }
  // The name is logged before any check, so refused and failed plugins still appear in the log. A
  // setup error is returned as is, and that plugin is not kept, so invoke cannot reach it.
  std::expected<void, std::string> add_plugin(appshell::Plugin plugin) override {
    log.push_back("plugin " + plugin.name);
    if (refuse_plugins) return std::unexpected("refused");
    if (plugin.setup) {
      if (auto done = plugin.setup(*this); !done) return done;
    }
    plugins.push_back(std::move(plugin));
    return {};
  }
  appshell::Window* window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }
  appshell::ResourceTable& resources() override { return resources_; }
  std::expected<std::filesystem::path, std::string> app_data_dir() const override { return data_dir; }
  std::expected<std::filesystem::path, std::string> resource_dir() const override { return data_dir; }

  // Runs a command of an added plugin and gives the envelope it settled with.
  nlohmann::json invoke(std::string_view plugin, const std::string& command, nlohmann::json args = {}) {
    // The responder captures envelope by reference and must settle during the command's call. A
    // command that does not respond by then leaves the returned envelope null.
    nlohmann::json envelope;
    appshell::Invoke call{command, std::move(args), nullptr,
                          appshell::Responder([&](nlohmann::json e) { envelope = std::move(e); })};
    // Every kept plugin with this name runs the command. at throws std::out_of_range for an
    // unknown command, and with no matching plugin the envelope stays null.
    for (auto& p : plugins)
      if (p.name == plugin) p.commands.at(command)(*this, call, std::nullopt);
    return envelope;
  }

 protected:
  // operator[] creates an empty std::any on first use, giving each type one slot for the app's
  // lifetime.
  std::any& state_slot(std::type_index type) override { return state_[type]; }

 private:
  appshell::Config config_;
  std::map<std::string, std::unique_ptr<RecordingWindow>> windows_;
  std::map<std::type_index, std::any> state_;
  appshell::ResourceTable resources_;
};

}  // namespace sablo::testing
