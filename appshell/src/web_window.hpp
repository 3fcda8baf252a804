#pragma once
// The one kind of window: a GTK window holding a WebKitGTK web view that shows the application's own pages.

#include "appshell/config.hpp"
#include "appshell/window.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
namespace appshell {

class Bridge;
struct WindowEvent;

class WebWindow final : public Window {
 public:
  struct Hooks {
    std::function<void(WebWindow&, WindowEvent&)> on_event;
    std::function<void(WebWindow&)> on_page_committed;  // a new page: its callbacks are gone
  };

  // The window owns its page's bridge: the replies that a page waits for end with the page, or with the window.
  // `test` is the harness's settings, if any.
  WebWindow(const WindowConfig& config, const PageNames& page, WebKitWebContext* context,
            std::unique_ptr<Bridge> bridge, const TestSettings* test, Hooks hooks);
  ~WebWindow() override;

  [[nodiscard]] const std::string& label() const override;
  void show() override;
  void hide() override;
  void set_focus() override;
  void unminimize() override;
  void minimize() override;
  void maximize() override;
  void unmaximize() override;
  void toggle_maximize() override;
  [[nodiscard]] bool is_maximized() const override;
  [[nodiscard]] bool is_minimized() const override;
  [[nodiscard]] bool is_visible() const override;
  void start_dragging() override;
  void clear_mica() override;
  void clear_acrylic() override;
  [[nodiscard]] std::expected<void, std::string> apply_mica(bool dark) override;
  [[nodiscard]] std::expected<void, std::string> apply_acrylic(const Acrylic& acrylic) override;
  [[nodiscard]] WindowPlacement placement() const override;
  void on_placement_change(std::function<void()> callback) override;
  void set_decorated(bool decorated) override;
  void set_position(int x, int y) override;
  void set_size(int width, int height) override;
  void fullscreen() override;

  // Calls the page's callback `id` with `payload`; calls stay in order.
  void deliver(long long id, const nlohmann::json& payload);
  void load(const std::string& path);
  // A close request as the window manager sends it: the window handlers decide what becomes of it.
  void close();
  // The icons that the task bar and the window switcher show, one per size; images that cannot be decoded
  // are left out.
  void set_icon(const AppIcon& icon);

  [[nodiscard]] bool is_focused() const;
  [[nodiscard]] bool is_resizable() const;
  [[nodiscard]] std::string title() const;
  [[nodiscard]] double scale_factor() const;
  [[nodiscard]] nlohmann::json inner_size() const;
  [[nodiscard]] nlohmann::json outer_size() const;
  [[nodiscard]] nlohmann::json outer_position() const;
  void set_resizable(bool resizable);
  void set_maximizable(bool maximizable);
  [[nodiscard]] bool is_maximizable() const;
  [[nodiscard]] bool is_dark_theme() const;

  [[nodiscard]] GtkWindow* gtk_window() const;
  [[nodiscard]] WebKitWebView* web_view() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace appshell
