#pragma once
// Blur behind a translucent window, where the compositor offers it. On X11 that is KWin's blur: KWin
// announces it with a root window property named _KDE_NET_WM_BLUR_BEHIND_REGION while it composites, and
// a window asks for it with a property of the same name. Elsewhere (other compositors, none, Wayland) no
// blur is offered.

typedef struct _GtkWidget GtkWidget;

namespace appshell {

// Whether the compositor of the window's screen blurs behind windows that ask for it.
[[nodiscard]] bool compositor_blurs_behind(GtkWidget* window);

// Asks for blur behind the whole window, or withdraws the request. Does nothing for a window that is not
// realized yet or not on X11.
void request_blur_behind(GtkWidget* window, bool blur);

}  // namespace appshell
