#pragma once
// A window of the application as commands and handlers see it. The GTK window implements it; tests fake it.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace appshell {

struct Rgba {
  std::uint8_t red, green, blue, alpha;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The acrylic backdrop: a tint over the compositor's blur of what lies behind the window, and the solid
// colour painted instead where no compositor blurs, as Windows paints when its materials cannot be drawn.
struct Acrylic {
  Rgba tint;
  Rgba fallback;
};

// Where a window is and how it shows, as the window system last reported it, in the window system's units.
struct WindowPlacement {
  bool visible = false;
  bool decorated = false;  // with the window system's own title bar and frame
  bool maximized = false;
  bool fullscreen = false;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  [[nodiscard]] virtual const std::string& label() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;
  virtual void unminimize() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void toggle_maximize() = 0;
  [[nodiscard]] virtual bool is_maximized() const = 0;
  [[nodiscard]] virtual bool is_minimized() const = 0;
  [[nodiscard]] virtual bool is_visible() const = 0;
  virtual void start_dragging() = 0;

  // Backdrop effects behind the transparent page. There is no mica material here, so apply_mica fails;
  // acrylic paints the tint where the compositor blurs behind the window, else the solid fallback, and
  // succeeds whenever the window exists.
  virtual void clear_mica() = 0;
  virtual void clear_acrylic() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> apply_mica(bool dark) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> apply_acrylic(const Acrylic& acrylic) = 0;

  // What a keeper of window state across runs reads and restores, on the main thread. `callback` runs there
  // after every move, resize and change of state, for as long as the window lives. A window that draws its
  // own frame has no system decorations: set_decorated(false) leaves it as it is.
  [[nodiscard]] virtual WindowPlacement placement() const = 0;
  virtual void on_placement_change(std::function<void()> callback) = 0;
  virtual void set_decorated(bool decorated) = 0;
  virtual void set_position(int x, int y) = 0;
  virtual void set_size(int width, int height) = 0;
  virtual void fullscreen() = 0;
};

}  // namespace appshell
