/*
 * Installs a style provider that strips the decoration band from a window carrying the marker
 * class. It then adds or removes that class to follow the screen's compositing state, once at
 * start and again on each composited-changed signal. The Impl holds the window, the screen and the
 * handler id, so the destructor can disconnect the handler before the Impl it points to is freed.
 */
#include "shadow_area.hpp"

#include "base/handles.hpp"

#include <gtk/gtk.h>

namespace appshell {

namespace {

constexpr const char* kUncompositedClass = "appshell-uncomposited";
// The decoration node holds the band: its margin is the shadow, its border and padding the solid frame
// GTK draws where it cannot draw a shadow.
constexpr const char* kNoBandCss =
    "window.appshell-uncomposited decoration { margin: 0; padding: 0; border: 0; box-shadow: none; }";

}  // namespace

struct ShadowAreaWatch::Impl {
  GtkWidget* window = nullptr;
  GdkScreen* screen = nullptr;
  gulong composited_handler = 0;
  base::GObjectPtr<GtkCssProvider> css;

  void follow() {
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    if (gdk_screen_is_composited(screen)) {
      gtk_style_context_remove_class(style, kUncompositedClass);
    } else {
      gtk_style_context_add_class(style, kUncompositedClass);
    }
  }

  static void on_composited_changed(GdkScreen*, gpointer data) { static_cast<Impl*>(data)->follow(); }
};

ShadowAreaWatch::ShadowAreaWatch(GtkWidget* window) : impl_(std::make_unique<Impl>()) {
  impl_->window = window;
  impl_->screen = gtk_widget_get_screen(window);
  impl_->css.reset(gtk_css_provider_new());
  gtk_css_provider_load_from_data(impl_->css.get(), kNoBandCss, -1, nullptr);
  // One step above application priority, so these rules win over the theme and the application's
  // own CSS.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(impl_->css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  impl_->composited_handler =
      g_signal_connect(impl_->screen, "composited-changed", G_CALLBACK(Impl::on_composited_changed), impl_.get());
  // Applied once now, because the signal only reports later changes.
  impl_->follow();
}

// Disconnected first, so the signal cannot reach an Impl that is being freed.
ShadowAreaWatch::~ShadowAreaWatch() { g_signal_handler_disconnect(impl_->screen, impl_->composited_handler); }

}  // namespace appshell
