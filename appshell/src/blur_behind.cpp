/*
 * Checks for, requests and watches the compositor's blur behind windows on X11. The check requires
 * an X11, composited screen whose root window lists the blur atom among its properties. A request
 * sets an empty CARDINAL property of that name on the window, or deletes it. The watch combines
 * the screen's composited-changed signal with, on X11 only, a root-window event filter for
 * PropertyNotify on the same atom. Both callbacks get the Impl pointer as their data, which stays
 * put because Impl lives behind a unique_ptr, and the destructor detaches both before Impl is
 * freed.
 */
#include "blur_behind.hpp"

#include "base/handles.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <span>

namespace appshell {

namespace {

constexpr const char* kBlurRegion = "_KDE_NET_WM_BLUR_BEHIND_REGION";

}  // namespace

bool compositor_blurs_behind(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkDisplay* display = gdk_screen_get_display(screen);
  if (!GDK_IS_X11_DISPLAY(display) || !gdk_screen_is_composited(screen)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // Looks up the atom for this display, creating it if it does not exist yet, so it can be
  // compared with the root's property list.
  const Atom blur = gdk_x11_get_xatom_by_name_for_display(display, kBlurRegion);
  int count = 0;
  base::Owned<Atom, XFree> properties(
      XListProperties(xdisplay, gdk_x11_window_get_xid(gdk_screen_get_root_window(screen)), &count));
  // A root window without properties gives a null list, which counts as no blur.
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
    // Format 32 with zero elements writes an empty property, which by the header's rule means the
    // whole window.
    XChangeProperty(xdisplay, xid, region, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
  } else {
    XDeleteProperty(xdisplay, xid, region);
  }
}

struct BlurSupportWatch::Impl {
  std::function<void()> changed;
  GdkScreen* screen = nullptr;
  gulong composited_handler = 0;
  GdkWindow* root = nullptr;  // watched on X11 only
  Atom blur_region = 0;

  // Static trampolines, because GLib and GDK take plain function pointers; data is the Impl
  // registered with them.
  static void on_composited_changed(GdkScreen*, gpointer data) { static_cast<Impl*>(data)->changed(); }

  static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const auto* event = static_cast<XEvent*>(native);
    // Fires when the property is set, changed or deleted. Every event, matching or not, passes on
    // to GDK unchanged.
    if (event->type == PropertyNotify && event->xproperty.atom == impl->blur_region) impl->changed();
    return GDK_FILTER_CONTINUE;
  }
};

BlurSupportWatch::BlurSupportWatch(GtkWidget* window, std::function<void()> changed) : impl_(std::make_unique<Impl>()) {
  impl_->changed = std::move(changed);
  impl_->screen = gtk_widget_get_screen(window);
  impl_->composited_handler =
      g_signal_connect(impl_->screen, "composited-changed", G_CALLBACK(Impl::on_composited_changed), impl_.get());
  GdkDisplay* display = gdk_screen_get_display(impl_->screen);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  impl_->blur_region = gdk_x11_get_xatom_by_name_for_display(display, kBlurRegion);
  impl_->root = gdk_screen_get_root_window(impl_->screen);
  // Adds the property-change mask to the root's existing events; without it the X server would
  // send no PropertyNotify for the root.
  gdk_window_set_events(impl_->root,
                        static_cast<GdkEventMask>(gdk_window_get_events(impl_->root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(impl_->root, Impl::on_root_event, impl_.get());
}

BlurSupportWatch::~BlurSupportWatch() {
  g_signal_handler_disconnect(impl_->screen, impl_->composited_handler);
  // root stays null on a non-X11 display, where no filter was added, so only the signal is
  // disconnected.
  if (impl_->root) gdk_window_remove_filter(impl_->root, Impl::on_root_event, impl_.get());
}

}  // namespace appshell
