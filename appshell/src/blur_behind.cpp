#include "blur_behind.hpp"

#include "base/handles.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <span>

namespace appshell {

namespace {

constexpr const char* kBlurRegion = "_KDE_NET_WM_BLUR_BEHIND_REGION";

}  // namespace

#ifdef GDK_WINDOWING_X11

bool compositor_blurs_behind(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkDisplay* display = gdk_screen_get_display(screen);
  if (!GDK_IS_X11_DISPLAY(display) || !gdk_screen_is_composited(screen)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const Atom blur = gdk_x11_get_xatom_by_name_for_display(display, kBlurRegion);
  int count = 0;
  base::Owned<Atom, XFree> properties(
      XListProperties(xdisplay, gdk_x11_window_get_xid(gdk_screen_get_root_window(screen)), &count));
  if (!properties) return false;
  for (const Atom property : std::span(properties.get(), static_cast<std::size_t>(count))) {
    if (property == blur) return true;
  }
  return false;
}

void request_blur_behind(GtkWidget* window, bool blur) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const Atom region = gdk_x11_get_xatom_by_name_for_display(display, kBlurRegion);
  const ::Window xid = gdk_x11_window_get_xid(gdk);
  // An empty region is the whole window.
  if (blur) {
    XChangeProperty(xdisplay, xid, region, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
  } else {
    XDeleteProperty(xdisplay, xid, region);
  }
}

#else

bool compositor_blurs_behind(GtkWidget*) { return false; }
void request_blur_behind(GtkWidget*, bool) {}

#endif

}  // namespace appshell
