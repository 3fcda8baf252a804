#pragma once
// The band that GTK keeps around a window with client-side decorations for its shadow and resize edges,
// only where the screen composites. Without a compositor the band cannot be see-through: GTK paints it in
// its theme's frame colours, a light frame around a dark page. So on such a screen the band is dropped,
// and it comes back when compositing starts (and goes again when it stops).

#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace appshell {

// Main thread; the watch ends with the object, which must not outlive the window.
class ShadowAreaWatch {
 public:
  explicit ShadowAreaWatch(GtkWidget* window);
  ~ShadowAreaWatch();
  ShadowAreaWatch(const ShadowAreaWatch&) = delete;
  ShadowAreaWatch& operator=(const ShadowAreaWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace appshell
