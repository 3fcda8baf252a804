#pragma once
// A window of the application as commands and handlers see it. The GTK window implements it; tests fake it.

#include <cstdint>
#include <expected>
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
};

}  // namespace appshell
