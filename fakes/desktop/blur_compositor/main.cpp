// The part of KWin that a window sees of its blur on X11, for end-to-end runs: it takes the compositing
// manager's selection of screen 0 and announces the blur with the root window property
// _KDE_NET_WM_BLUR_BEHIND_REGION, then writes "ready" to standard output. It composites nothing. When it
// ends, the X server drops the selection; it removes the property itself on SIGTERM.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

volatile std::sig_atomic_t stopping = 0;

}  // namespace

int main() {
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  Display* x = display.get();
  const ::Window root = DefaultRootWindow(x);
  const ::Window owner = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x, XInternAtom(x, "_NET_WM_CM_S0", False), owner, CurrentTime);
  const Atom blur = XInternAtom(x, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
  XChangeProperty(x, root, blur, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
  XSync(x, False);
  std::printf("ready\n");
  std::fflush(stdout);

  std::signal(SIGTERM, [](int) { stopping = 1; });
  while (!stopping) pause();
  XDeleteProperty(x, root, blur);
  XSync(x, False);
  return 0;
}
