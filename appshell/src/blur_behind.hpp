#pragma once
// Blur behind a translucent window, where the compositor offers it. On X11 that is KWin's blur: KWin
// announces it with a root window property named _KDE_NET_WM_BLUR_BEHIND_REGION while it composites, and
// a window asks for it with a property of the same name. Elsewhere (other compositors, none, Wayland, for
// which the shell speaks no blur protocol) no blur is offered.

#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace appshell {

// Whether the compositor of the window's screen blurs behind windows that ask for it.
[[nodiscard]] bool compositor_blurs_behind(GtkWidget* window);

// Asks for blur behind the whole window, or withdraws the request. Does nothing for a window that is not
// realized yet or not on X11.
void request_blur_behind(GtkWidget* window, bool blur);

// Calls `changed` whenever the answer of compositor_blurs_behind may have changed: compositing starts or
// stops, or the compositor announces its blur or withdraws it (KWin can load its blur after it began to
// composite). Main thread; the watch ends with the object.
class BlurSupportWatch {
 public:
  BlurSupportWatch(GtkWidget* window, std::function<void()> changed);
  ~BlurSupportWatch();
  BlurSupportWatch(const BlurSupportWatch&) = delete;
  BlurSupportWatch& operator=(const BlurSupportWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace appshell
