/*
 * Builds and drives one application window: a GTK toplevel holding a WebKit view that may show
 * only the application's own origin. The constructor fills a private Impl, builds the window and
 * view, and connects static GTK and WebKit handlers that mostly receive that Impl as user data, so
 * it must outlive every handler and goes only in the destructor. Navigation policy, notification
 * permission and display, close requests and page commits are decided in those handlers. The
 * acrylic tint is repainted on realize and whenever blur support changes. The JSON size and
 * position accessors report device pixels.
 */
#include "web_window.hpp"

#include "appshell/app.hpp"
#include "appshell/open_uri.hpp"
#include "appshell/plugins/notification.hpp"
#include "appshell/png_image.hpp"
#include "appshell/window_event.hpp"
#include "base/handles.hpp"
#include "blur_behind.hpp"
#include "bridge.hpp"
#include "own_origin.hpp"
#include "shadow_area.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <thread>

namespace appshell {

namespace {

using CssProviderPtr = base::GObjectPtr<GtkCssProvider>;

// Style classes that the backdrop CSS in set_tint selects; the constructor gives them to the
// window and to the empty title bar.
constexpr const char* kWindowClass = "appshell-window";
constexpr const char* kTitlebarClass = "appshell-titlebar";

// Formats a color for GTK CSS, turning the 0–255 alpha into a fraction with four decimals: red 10,
// green 20, blue 30, alpha 128 gives 128 / 255.0, so the text is "rgba(10, 20, 30, 0.5020)".
std::string css_color(Rgba color) {
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%u, %u, %u, %.4f)", color.red, color.green, color.blue, color.alpha / 255.0);
  return text;
}

// The last mouse press on the web view, kept for start_dragging. A button of 0 means no press has
// been seen yet, and the time then stays GDK_CURRENT_TIME.
struct LastPress {
  guint button = 0;
  double x_root = 0;
  double y_root = 0;
  guint32 time = GDK_CURRENT_TIME;
};

// The window lives on hidden in the tray and its page keeps working there (chat, media, downloads, the
// one-second ticks). WebKit would slow a hidden page's timers to one run every two seconds or less after a
// few seconds; the page still learns that it is hidden.
void keep_timers_running_when_hidden(WebKitSettings* settings) {
  // The wrapper releases the feature list. Only the feature with that identifier is turned off and
  // the rest keep their defaults; if no feature matches, nothing changes.
  base::Owned<WebKitFeatureList, webkit_feature_list_unref> features(webkit_settings_get_all_features());
  for (gsize i = 0, n = webkit_feature_list_get_length(features.get()); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "HiddenPageDOMTimerThrottling")
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
}

bool is_fullscreen(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealized window has no GdkWindow and counts as not fullscreen.
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
}

// An empty custom title bar stands for "no system decorations" (see the window's construction).
bool has_system_decorations(GtkWindow* window) {
  return gtk_window_get_decorated(window) && !gtk_window_get_titlebar(window);
}

}  // namespace

// The state every signal handler needs. Handlers get this object's address as user data, so it
// must stay put, which the unique_ptr in WebWindow ensures.
struct WebWindow::Impl {
  WebWindow* self = nullptr;
  std::string label;
  std::string origin;        // the application's own origin
  std::string deliver_call;  // the script that hands a payload to the page
  Hooks hooks;
  // Released before the GTK window in the destructor; told page_gone when a new document commits
  // or the web process ends.
  std::unique_ptr<Bridge> bridge;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // One provider shared by the window and the title bar; set_tint replaces its whole stylesheet
  // each time.
  CssProviderPtr backdrop_css;
  std::optional<Acrylic> acrylic;  // the backdrop in force, if acrylic
  std::unique_ptr<BlurSupportWatch> blur_support;
  std::unique_ptr<ShadowAreaWatch> shadow_area;  // with client-side decorations only
  LastPress last_press;
  // Kept so apply_maximizable can apply it again once the window is realized.
  bool maximizable = true;
  std::list<std::function<void()>> placement_callbacks;  // stable addresses for the signal handlers

  // Rewrites the whole backdrop stylesheet: the window's background becomes color, which may be
  // any CSS color such as "transparent" or a theme color name, and the title bar is flattened. The
  // provider sits one level above application priority, so these rules win over other application
  // providers.
  void set_tint(const char* color) {
    // The empty title bar of the client-side decorations takes no room.
    std::string css = std::string("window.") + kWindowClass + " { background-color: " + color + "; } ." +
                      kTitlebarClass +
                      " { min-height: 0; padding: 0; margin: 0; border: 0; background: none; "
                      "box-shadow: none; }";
    gtk_css_provider_load_from_data(backdrop_css.get(), css.c_str(), -1, nullptr);
  }

  // The tint only where the compositor blurs what lies behind it: over anything else (the unblurred
  // desktop, or with no compositor, whatever the window's pixels held) text on a thin veil is unreadable.
  void paint_acrylic() {
    // Without an acrylic setting this does nothing, so realize and blur-support changes leave a
    // plain tint alone.
    if (!acrylic) return;
    const bool blur = compositor_blurs_behind(GTK_WIDGET(window));
    // Blur is requested only when the compositor gives it and withdrawn otherwise, and the color
    // follows: if the compositor stops blurring, the next watch callback swaps acrylic->tint for
    // acrylic->fallback.
    request_blur_behind(GTK_WIDGET(window), blur);
    set_tint(css_color(blur ? acrylic->tint : acrylic->fallback).c_str());
  }

  void apply_maximizable() {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // Window-manager functions can be set only on the GdkWindow, which exists from realize on;
    // on_realize calls this again, so a value set earlier still takes effect.
    if (!gdk) return;
    // GDK_FUNC_ALL combined with a function means "all but that one".
    gdk_window_set_functions(gdk,
                             maximizable ? GDK_FUNC_ALL : static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
  }

  // The page's standard Notification object: granted to our own pages only, shown by the desktop's
  // notification server. Other permission requests keep WebKit's default answer.
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    // Returning FALSE hands every other kind of request back to WebKit.
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
    const char* uri = webkit_web_view_get_uri(view);
    // The page's current address decides: a null address or another origin is denied.
    if (uri && is_own_origin(uri, static_cast<Impl*>(data)->origin)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    // TRUE tells WebKit the request has been answered here.
    return TRUE;
  }

  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    // Returning TRUE even when dropping keeps WebKit from showing the notification itself.
    if (!uri || !is_own_origin(uri, static_cast<Impl*>(data)->origin)) return TRUE;  // dropped
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    // The window title is sent as the application's name.
    const char* app_name = gtk_window_get_title(static_cast<Impl*>(data)->window);
    // The bus round trip must not hold the main loop.
    std::thread([app = std::string(app_name ? app_name : ""), title = std::string(title ? title : ""),
                 body = std::string(body ? body : "")]() noexcept {
      // The thread owns copies of all three strings and needs nothing from the notification or
      // window afterwards; a failed send is only written to standard error.
      if (auto sent = send_notification(app, title, body); !sent) std::fprintf(stderr, "%s\n", sent.error().c_str());
    }).detach();
    return TRUE;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    if (impl->hooks.on_event) impl->hooks.on_event(*impl->self, event);
    // TRUE stops GTK's default handling, so a hook that sets close_prevented keeps the window
    // open; with no hook the window closes.
    return event.close_prevented;
  }

  static gboolean on_focus(GtkWidget*, GdkEvent*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    WindowEvent event{WindowEvent::Kind::Focused};
    if (impl->hooks.on_event) impl->hooks.on_event(*impl->self, event);
    // FALSE lets the focus event go on to GTK's own handlers.
    return FALSE;
  }

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Root coordinates are screen-wide, which the move drag needs. FALSE lets the press reach the
    // page as well.
    impl->last_press = {event->button, event->x_root, event->y_root, event->time};
    return FALSE;
  }

  static void on_realize(GtkWidget*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Both need the GdkWindow, which exists only from this signal on.
    impl->apply_maximizable();
    impl->paint_acrylic();
  }

  static gboolean on_placement(GtkWidget*, GdkEvent*, gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return FALSE;
  }

  // A committed load is a new document (an address change within the document commits none): the old
  // page's pending calls can no longer be answered.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Only the commit matters: started, redirected and finished loads bring no new document.
    if (load_event != WEBKIT_LOAD_COMMITTED) return;
    // The bridge is told before the hook runs.
    impl->bridge->page_gone();
    if (impl->hooks.on_page_committed) impl->hooks.on_page_committed(*impl->self);
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    // A crashed or killed web process loses the page just as a new load does, but no commit
    // follows, so the bridge is told here.
    static_cast<Impl*>(data)->bridge->page_gone();
  }

  // Every frame, iframes included, may show only our own pages: the script-message channel cannot tell
  // which frame sent a message, so no page of another origin may ever load. Links the user follows to the
  // web go to the system browser.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    const std::string& origin = static_cast<Impl*>(data)->origin;
    // Response decisions, about how to treat a received resource, keep WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view target = uri ? uri : "";
    // Only a navigation action to our origin is allowed; a new-window action is ignored even for
    // our own pages, and, being our origin, is not passed to the browser either.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_origin(target, origin)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Only navigations the user started open in the system browser, so a script redirecting to
    // another site is simply dropped.
    if (webkit_navigation_action_is_user_gesture(action) && !is_own_origin(target, origin)) {
      if (auto opened = open_in_browser(target); !opened) std::fprintf(stderr, "%s\n", opened.error().c_str());
    }
    return TRUE;
  }

  // Returning null creates no new view, so requests for a new window open nothing.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
};

WebWindow::WebWindow(const WindowConfig& config, const PageNames& page, WebKitWebContext* context,
                     std::unique_ptr<Bridge> bridge, const TestSettings* test, Hooks hooks)
    : impl_(std::make_unique<Impl>()) {
  // Automation and the inspector are on only when test settings ask for them; a null test turns
  // both off.
  const bool automation = test && test->automation;
  impl_->self = this;
  impl_->label = config.label;
  impl_->origin = own_origin(page.scheme);
  // The global's name is JSON-encoded, so it lands in the script as a quoted string literal: a
  // name deliver gives window["deliver"](id, payload);, where id and payload are the arguments
  // that deliver passes.
  impl_->deliver_call = "window[" + nlohmann::json(page.deliver_global).dump() + "](id, payload);";
  impl_->hooks = std::move(hooks);
  impl_->bridge = std::move(bridge);
  impl_->maximizable = config.maximizable;

  auto* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl_->window = GTK_WINDOW(widget);
  gtk_window_set_title(impl_->window, config.title.c_str());
  gtk_window_set_default_size(impl_->window, config.width, config.height);
  gtk_window_set_resizable(impl_->window, config.resizable);
  if (config.center) gtk_window_set_position(impl_->window, GTK_WIN_POS_CENTER);
  gtk_window_set_accept_focus(impl_->window, config.focus);

  GtkWidget* titlebar = nullptr;
  // Three cases: decorations wanted keep GTK's defaults; no decorations with a shadow keep
  // client-side decorations behind an empty title bar; no decorations without a shadow drop
  // decorations altogether.
  if (!config.decorations) {
    if (config.shadow) {
      // An empty title bar keeps client-side decorations (shadow and resize edges) without a visible bar.
      titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      gtk_style_context_add_class(gtk_widget_get_style_context(titlebar), kTitlebarClass);
      gtk_window_set_titlebar(impl_->window, titlebar);
      // Only this case creates the shadow area watch; shadow_area stays null otherwise.
      impl_->shadow_area = std::make_unique<ShadowAreaWatch>(widget);
    } else {
      gtk_window_set_decorated(impl_->window, FALSE);
    }
  }
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    // If the screen offers no RGBA visual, the default visual is kept.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, visual);
  }
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), kWindowClass);
  impl_->backdrop_css.reset(gtk_css_provider_new());
  // The provider goes on the window and on the title bar, because providers added to one style
  // context do not reach other widgets.
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(impl_->backdrop_css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  if (titlebar)
    gtk_style_context_add_provider(gtk_widget_get_style_context(titlebar),
                                   GTK_STYLE_PROVIDER(impl_->backdrop_css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // Transparent windows start with no backdrop and the others with the theme's background, until
  // acrylic changes it.
  impl_->set_tint(config.transparent ? "transparent" : "@theme_bg_color");

  // The inspector follows the test settings; scripts may not open windows on their own, and swipe
  // gestures do not move through history.
  base::GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-developer-extras", test && test->inspectable ? TRUE : FALSE, "javascript-can-open-windows-automatically",
      FALSE, "enable-back-forward-navigation-gestures", FALSE, nullptr));
  keep_timers_running_when_hidden(settings.get());
  // Under automation the page's console lines go to standard output, where the end-to-end tests read them.
  if (automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  // The view shares the given context and takes its user content manager from the bridge.
  impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             impl_->bridge->content(), "settings", settings.get(),
                                             "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    // A clear view background lets the window's own transparency show through.
    webkit_web_view_set_background_color(impl_->view, &clear);
  }
  if (!config.cors_allowlist.empty()) {
    std::vector<const char*> patterns;
    for (const auto& pattern : config.cors_allowlist) patterns.push_back(pattern.c_str());
    // WebKit takes a null-terminated array; config keeps owning the strings during the call.
    patterns.push_back(nullptr);
    webkit_web_view_set_cors_allowlist(impl_->view, patterns.data());
  }
  // The smallest inner size is the page's: hints on the window would count the decorations' edges too.
  gtk_widget_set_size_request(GTK_WIDGET(impl_->view), config.min_width.value_or(-1), config.min_height.value_or(-1));
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(impl_->view));

  // Every handler gets the Impl as user data; the window, and with it every connection, is
  // destroyed in the destructor while the Impl still exists.
  g_signal_connect(widget, "delete-event", G_CALLBACK(Impl::on_delete), impl_.get());
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(Impl::on_focus), impl_.get());
  g_signal_connect(widget, "realize", G_CALLBACK(Impl::on_realize), impl_.get());
  // The watch reports blur-support changes, and the acrylic is repainted each time.
  impl_->blur_support = std::make_unique<BlurSupportWatch>(widget, [impl = impl_.get()] { impl->paint_acrylic(); });
  g_signal_connect(impl_->view, "button-press-event", G_CALLBACK(Impl::on_press), impl_.get());
  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), impl_.get());
  g_signal_connect(impl_->view, "create", G_CALLBACK(Impl::on_create), impl_.get());
  g_signal_connect(impl_->view, "load-changed", G_CALLBACK(Impl::on_load_changed), impl_.get());
  g_signal_connect(impl_->view, "web-process-terminated", G_CALLBACK(Impl::on_web_process_terminated), impl_.get());
  g_signal_connect(impl_->view, "permission-request", G_CALLBACK(Impl::on_permission_request), impl_.get());
  // Our own origin starts out allowed, so the page's Notification.permission reads "granted" at once.
  {
    // The wrapper releases the origin when the block ends, after the call; the list only holds the
    // pointer and is freed without unreferencing it.
    base::Owned<WebKitSecurityOrigin, webkit_security_origin_unref> origin(
        webkit_security_origin_new_for_uri(impl_->origin.c_str()));
    GList* allowed = g_list_append(nullptr, origin.get());
    // Nothing is denied up front, so the second list is null.
    webkit_web_context_initialize_notification_permissions(webkit_web_view_get_context(impl_->view), allowed, nullptr);
    g_list_free(allowed);
  }
  g_signal_connect(impl_->view, "show-notification", G_CALLBACK(Impl::on_show_notification), impl_.get());

  // The first page starts loading before the window is shown.
  load(config.url);
  // show_all realizes and maps the window, which runs on_realize; a window configured as invisible
  // is hidden right after, already realized.
  gtk_widget_show_all(widget);
  if (!config.visible) gtk_widget_hide(widget);
}

WebWindow::~WebWindow() {
  if (!impl_->window) return;
  // The watches go before the window they observe is destroyed.
  impl_->blur_support.reset();
  impl_->shadow_area.reset();
  // The bridge first: its pending replies go while WebKit still has the page, and no message finds it gone.
  impl_->bridge.reset();
  gtk_widget_destroy(GTK_WIDGET(impl_->window));
}

const std::string& WebWindow::label() const { return impl_->label; }

void WebWindow::load(const std::string& path) {
  // A missing leading slash is added: "index.html" gives origin + "/index.html", "/a" gives origin
  // + "/a", and an empty path gives origin + "/".
  std::string uri = impl_->origin + (path.starts_with('/') ? "" : "/") + path;
  webkit_web_view_load_uri(impl_->view, uri.c_str());
}

void WebWindow::set_icon(const AppIcon& icon) {
  // This vector holds a reference to each pixbuf until gtk_window_set_icon_list has been called;
  // the list only borrows them.
  std::vector<base::GObjectPtr<GdkPixbuf>> pixbufs;
  GList* list = nullptr;
  for (const auto& image : icon.images) {
    auto decoded = decode_png(image.png);
    if (!decoded) continue;
    base::GBytesPtr bytes(g_bytes_new(decoded->pixels.data(), decoded->pixels.size()));
    // Decoded pixels are 8-bit RGBA, four bytes per pixel, so each row is width * 4 bytes.
    pixbufs.emplace_back(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, decoded->width,
                                                   decoded->height, decoded->width * 4));
    list = g_list_append(list, pixbufs.back().get());
  }
  // When no image decodes, the list is null.
  gtk_window_set_icon_list(impl_->window, list);
  g_list_free(list);
}

void WebWindow::close() { gtk_window_close(impl_->window); }

void WebWindow::show() { gtk_widget_show(GTK_WIDGET(impl_->window)); }
void WebWindow::hide() { gtk_widget_hide(GTK_WIDGET(impl_->window)); }
void WebWindow::set_focus() { gtk_window_present(impl_->window); }
void WebWindow::unminimize() { gtk_window_deiconify(impl_->window); }
void WebWindow::minimize() { gtk_window_iconify(impl_->window); }
// The native maximize function may be switched off for the user; the commands still maximize.
void WebWindow::maximize() { gtk_window_maximize(impl_->window); }
void WebWindow::unmaximize() { gtk_window_unmaximize(impl_->window); }
// Chosen from the current state on each call.
void WebWindow::toggle_maximize() { is_maximized() ? unmaximize() : maximize(); }
bool WebWindow::is_maximized() const { return gtk_window_is_maximized(impl_->window); }

bool WebWindow::is_minimized() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(impl_->window));
  // An unrealized window counts as not minimized.
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

bool WebWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(impl_->window)); }
bool WebWindow::is_focused() const { return gtk_window_is_active(impl_->window); }
bool WebWindow::is_resizable() const { return gtk_window_get_resizable(impl_->window); }
std::string WebWindow::title() const { return gtk_window_get_title(impl_->window); }
// The stored setting, not what the window manager currently allows.
bool WebWindow::is_maximizable() const { return impl_->maximizable; }

void WebWindow::set_maximizable(bool maximizable) {
  impl_->maximizable = maximizable;
  // Before realize this only stores the value; on_realize applies it.
  impl_->apply_maximizable();
}

double WebWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window)); }

// GTK gives logical pixels; each JSON accessor multiplies by the integer scale factor, so an
// 800-wide view at scale 2 reports 1600.
nlohmann::json WebWindow::inner_size() const {
  GtkAllocation a;
  // The inner size is the web view's allocation, without title bar or decorations.
  gtk_widget_get_allocation(GTK_WIDGET(impl_->view), &a);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {{"width", a.width * scale}, {"height", a.height * scale}};
}

nlohmann::json WebWindow::outer_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(impl_->window, &width, &height);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {{"width", width * scale}, {"height", height * scale}};
}

nlohmann::json WebWindow::outer_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(impl_->window, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(impl_->window));
  return {{"x", x * scale}, {"y", y * scale}};
}

// Unlike the JSON accessors, placement keeps GTK's logical units, unscaled.
WindowPlacement WebWindow::placement() const {
  WindowPlacement p;
  p.visible = gtk_widget_get_visible(GTK_WIDGET(impl_->window));
  p.decorated = has_system_decorations(impl_->window);
  p.maximized = gtk_window_is_maximized(impl_->window);
  p.fullscreen = is_fullscreen(impl_->window);
  gtk_window_get_position(impl_->window, &p.x, &p.y);
  gtk_window_get_size(impl_->window, &p.width, &p.height);
  return p;
}

void WebWindow::on_placement_change(std::function<void()> callback) {
  // Each call adds one callback and two signal connections; none is removed while the window
  // lives.
  auto& stored = impl_->placement_callbacks.emplace_back(std::move(callback));
  g_signal_connect(impl_->window, "configure-event", G_CALLBACK(Impl::on_placement), &stored);
  g_signal_connect(impl_->window, "window-state-event", G_CALLBACK(Impl::on_placement), &stored);
}

void WebWindow::set_decorated(bool decorated) {
  // The check uses has_system_decorations, so a window with the empty title bar counts as
  // undecorated and set_decorated(false) leaves it as it is.
  if (decorated == has_system_decorations(impl_->window)) return;
  if (decorated) {
    // Turning decorations on drops the empty title bar and with it the client-side shadow; turning
    // them off later leaves the window without a title bar.
    gtk_window_set_titlebar(impl_->window, nullptr);
    gtk_window_set_decorated(impl_->window, TRUE);
  } else {
    gtk_window_set_decorated(impl_->window, FALSE);
  }
}

void WebWindow::set_position(int x, int y) { gtk_window_move(impl_->window, x, y); }
void WebWindow::set_size(int width, int height) { gtk_window_resize(impl_->window, width, height); }
void WebWindow::fullscreen() { gtk_window_fullscreen(impl_->window); }
void WebWindow::set_resizable(bool resizable) { gtk_window_set_resizable(impl_->window, resizable); }

bool WebWindow::is_dark_theme() const {
  gboolean dark = FALSE;
  // Reads only GTK's prefer-dark-theme setting, not the theme itself.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

void WebWindow::start_dragging() {
  // The page asks once the pointer has moved with the button held: the move starts where it is now.
  const auto& press = impl_->last_press;
  // The stored press position is used when no pointer device can be found.
  int x = static_cast<int>(press.x_root), y = static_cast<int>(press.y_root);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(impl_->window)));
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
    gdk_device_get_position(pointer, nullptr, &x, &y);
  // With no recorded press, the drag uses button 1 and the current time.
  gtk_window_begin_move_drag(impl_->window, press.button ? static_cast<int>(press.button) : 1, x, y, press.time);
}

// Mica has no GTK counterpart, so clearing it does nothing.
void WebWindow::clear_mica() {}

void WebWindow::clear_acrylic() {
  impl_->acrylic.reset();
  request_blur_behind(GTK_WIDGET(impl_->window), false);
  // The backdrop becomes transparent, not the theme color the constructor may have set.
  impl_->set_tint("transparent");
}

// Always fails on this platform, with a message for the caller.
std::expected<void, std::string> WebWindow::apply_mica(bool) {
  return std::unexpected("\"apply_mica()\" is only available on Windows 11");
}

std::expected<void, std::string> WebWindow::apply_acrylic(const Acrylic& acrylic) {
  // Stored first so later realize and blur-support changes repaint with it; success is reported
  // whether or not blur is available.
  impl_->acrylic = acrylic;
  impl_->paint_acrylic();
  return {};
}

// The id goes as a 64-bit integer and the payload as JSON text, so the page's function receives a
// string to parse. dump with no indent and the replace handler writes compact text and turns
// invalid UTF-8 into replacement characters instead of throwing.
void WebWindow::deliver(long long id, const nlohmann::json& payload) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "id", "x", static_cast<gint64>(id));
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
  // No cancellable and no callback: the result and any script error are not collected.
  webkit_web_view_call_async_javascript_function(impl_->view, impl_->deliver_call.c_str(), -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

GtkWindow* WebWindow::gtk_window() const { return impl_->window; }
WebKitWebView* WebWindow::web_view() const { return impl_->view; }

}  // namespace appshell
