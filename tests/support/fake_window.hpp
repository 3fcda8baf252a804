/*
 * Implements appshell::Window for tests by appending one short text per action to calls and
 * keeping the maximized, minimized and visible flags that the query methods and placement read
 * back. Tests may set these flags and the two effect errors directly; a query adds nothing to
 * calls, and a placement-change callback is dropped, so it never fires.
 */
#pragma once
// A stand-in for a window in module tests: it records every call in order as a short text, and its
// backdrop effects fail as the test chooses (mica fails by default, as it does on this platform).

#include "appshell/window.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sablo::testing {

class FakeWindow : public appshell::Window {
 public:
  // The label is what FakeApp::add_window files the window under; "main" unless given.
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  std::vector<std::string> calls;
  // Set, so apply_mica fails until a test clears it; acrylic_error starts empty, so acrylic
  // succeeds unless one is set.
  std::optional<std::string> mica_error = "mica is not available on this system";
  std::optional<std::string> acrylic_error;
  bool maximized = false, minimized = false, visible = true;

  [[nodiscard]] const std::string& label() const override { return label_; }

  void show() override {
    record("show");
    visible = true;
  }
  void hide() override {
    record("hide");
    visible = false;
  }
  void set_focus() override { record("set_focus"); }
  void unminimize() override {
    record("unminimize");
    minimized = false;
  }
  void minimize() override {
    record("minimize");
    minimized = true;
  }
  void maximize() override {
    record("maximize");
    maximized = true;
  }
  void unmaximize() override {
    record("unmaximize");
    maximized = false;
  }
  // Flips the flag, so two calls restore it.
  void toggle_maximize() override {
    record("toggle_maximize");
    maximized = !maximized;
  }
  [[nodiscard]] bool is_maximized() const override { return maximized; }
  [[nodiscard]] bool is_minimized() const override { return minimized; }
  [[nodiscard]] bool is_visible() const override { return visible; }
  void start_dragging() override { record("start_dragging"); }

  void clear_mica() override { record("clear_mica"); }
  void clear_acrylic() override { record("clear_acrylic"); }
  [[nodiscard]] std::expected<void, std::string> apply_mica(bool dark) override {
    // Recorded before the outcome, so a failed effect still appears in calls.
    record(dark ? "apply_mica dark" : "apply_mica light");
    return outcome(mica_error);
  }
  [[nodiscard]] std::expected<void, std::string> apply_acrylic(const appshell::Acrylic& acrylic) override {
    // Each colour is its four channels in order, e.g. tint 1,2,3,4 and fallback 5,6,7,8 give
    // "apply_acrylic 1 2 3 4 else 5 6 7 8".
    record("apply_acrylic " + text(acrylic.tint) + " else " + text(acrylic.fallback));
    return outcome(acrylic_error);
  }

  // Only visibility and maximization are filled; the other fields keep their defaults.
  [[nodiscard]] appshell::WindowPlacement placement() const override {
    return {.visible = visible, .maximized = maximized};
  }
  void on_placement_change(std::function<void()>) override {}
  void set_decorated(bool decorated) override { record(decorated ? "set_decorated" : "set_undecorated"); }
  void set_position(int x, int y) override { record("set_position " + std::to_string(x) + " " + std::to_string(y)); }
  void set_size(int width, int height) override {
    record("set_size " + std::to_string(width) + " " + std::to_string(height));
  }
  void fullscreen() override { record("fullscreen"); }

 private:
  void record(std::string call) { calls.push_back(std::move(call)); }
  static std::string text(appshell::Rgba c) {
    return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + " " +
           std::to_string(c.alpha);
  }
  static std::expected<void, std::string> outcome(const std::optional<std::string>& error) {
    if (error) return std::unexpected(*error);
    return {};
  }

  std::string label_;
};

}  // namespace sablo::testing
