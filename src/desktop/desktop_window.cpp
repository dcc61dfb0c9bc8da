/*
 * Joins one GTK window to one web view and keeps what has to outlast single calls: the page's
 * subscriptions, the last normal geometry and a move asked for while unmapped. Signals come in
 * through static handlers whose data is the object itself, while the methods here that return a
 * Result first check m_alive and fail once the GTK window is destroyed. Events leave through
 * deliver, which drops those the page has not subscribed to and posts the rest to the outbox.
 * Callers give and get positions and sizes in physical pixels but GTK works in logical ones, so
 * getters multiply by the scale and setters divide.
 */
#include "desktop/desktop_window.h"

#include "desktop/bridge_script.h"
#include "desktop/scheme.h"
#include "json/writer.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace tsl::desktop {

namespace {

Result<void> gone() { return fail("the window is closed"); }

// Runs after "realize" because the GdkWindow that takes the icons exists only from then on. The
// returned list is ours but the pixbufs in it are not, so only the list is freed.
void take_default_icon(GtkWidget *window, gpointer) {
  GList *icons = gtk_window_get_default_icon_list();
  gdk_window_set_icon_list(gtk_widget_get_window(window), icons);
  g_list_free(icons);
}

// Integer division cuts toward zero: at scale 2, 101 becomes 50 and -3 becomes -1. A scale of zero
// or less counts as 1.
int32_t logical(int32_t physical, int scale) { return physical / (scale > 0 ? scale : 1); }

// The main page runs the monitors on its timers, and the main window lives hidden in the tray:
// WebKit would slow a hidden page's timers to about once a second.
void keep_timers_when_hidden(WebKitWebView *view) {
  WebKitSettings *settings = webkit_web_view_get_settings(view);
  WebKitFeatureList *features = webkit_settings_get_all_features();
  // The switches are found by identifier among all features, so one that the running WebKit does
  // not have is simply passed over.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature *feature = webkit_feature_list_get(features, i);
    std::string_view id = webkit_feature_get_identifier(feature);
    if (id == "HiddenPageDOMTimerThrottling" || id == "DOMTimersThrottling")
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

} // namespace

DesktopWindow::DesktopWindow(const WindowSpec &spec, WebKitWebView *view,
                             WebKitUserContentManager *manager)
    : m_label(spec.label), m_view(view), m_manager(manager),
      m_outbox(std::make_shared<EventOutbox>(view)), m_input_order(InputOrder::attach(view)) {
  // Our own reference, given back in the destructor: set_background and content_manager() use the
  // manager long after construction.
  g_object_ref(m_manager);
  // An override-redirect window: no window manager moves it back on screen or places it anew
  // when it is shown again.
  m_unmanaged = spec.unmanaged;
  m_window = GTK_WINDOW(gtk_window_new(m_unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
  // GTK gives the default icon only to managed windows; every window of ours carries it.
  if (m_unmanaged)
    g_signal_connect_after(m_window, "realize", G_CALLBACK(take_default_icon), nullptr);
  gtk_window_set_title(m_window, spec.title.c_str());
  gtk_window_set_default_size(m_window, int(spec.width), int(spec.height));
  // A window the user may not resize is held at its size by geometry hints: GTK's own
  // non-resizable mode follows the web view's natural size and would not let the program shrink it.
  m_fixed_size = !spec.resizable;
  // A width or height below 1 truncates to 0 and is raised to one pixel.
  if (m_fixed_size)
    hold_size(std::max(1, int(spec.width)), std::max(1, int(spec.height)));
  gtk_window_set_decorated(m_window, spec.decorations);
  gtk_window_set_keep_above(m_window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(m_window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(m_window, spec.skip_taskbar);
  gtk_window_set_focus_on_map(m_window, spec.focused);
  gtk_window_set_role(m_window, spec.label.c_str());
  // A place needs both coordinates; with only one given, the placement is left to GTK and the
  // window manager.
  if (spec.x && spec.y)
    gtk_window_move(m_window, int(*spec.x), int(*spec.y));
  // Transparency takes several steps together: a visual with an alpha channel, chosen before the
  // window is realized, app-paintable so that the theme fills no background, and a clear colour
  // behind the page. If the screen has no such visual, the other steps still run.
  if (spec.transparent) {
    GdkScreen *screen = gtk_widget_get_screen(GTK_WIDGET(m_window));
    if (GdkVisual *rgba = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(GTK_WIDGET(m_window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(m_window), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view, &clear);
  }
  if (spec.label == "main")
    keep_timers_when_hidden(m_view);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  gtk_widget_show(GTK_WIDGET(m_view));
  // Gives capture_state a size to save even if the window is never shown: 800 x 600 at scale 2 is
  // kept as 1600 x 1200.
  m_normal_size = Size{uint32_t(spec.width * scale()), uint32_t(spec.height * scale())};

  g_signal_connect(m_window, "delete-event", G_CALLBACK(delete_event), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(destroyed), this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(configure_event), this);
  g_signal_connect(m_window, "map-event", G_CALLBACK(map_event), this);
  g_signal_connect(m_window, "focus-in-event", G_CALLBACK(focus_event), this);
  g_signal_connect(m_window, "focus-out-event", G_CALLBACK(focus_event), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(load_changed), this);
}

// If the GTK window still lives, our handlers are disconnected first, so destroying it here does
// not run destroyed() and on_destroyed is not called. If it went earlier, destroyed() has already
// cleared m_alive and the widget pointers are not touched again.
DesktopWindow::~DesktopWindow() {
  m_outbox->close();
  m_input_order->detach();
  if (m_alive) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
  }
  g_object_unref(m_manager);
}

void DesktopWindow::load_page(const std::string &page) {
  webkit_web_view_load_uri(m_view, ("tessaline://localhost/" + page).c_str());
}

void DesktopWindow::set_background(const std::string &colour, const std::string &theme_id) {
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, colour.c_str()))
    return;
  // A half-transparent colour is made opaque for the view, the window and --bg-primary; only the
  // theme record passed to the page keeps the text as written.
  rgba.alpha = 1;
  webkit_web_view_set_background_color(m_view, &rgba);
  // Until the web process has drawn, the window's own background shows.
  char *css_colour = gdk_rgba_to_string(&rgba);
  std::string css = std::string("window { background-color: ") + css_colour + "; }";
  // The page's style sheet would paint its own light background until the page applies its
  // theme; colours the page remembers of this theme are set after this, over it.
  std::string script = "document.documentElement.style.setProperty(\"--bg-primary\", ";
  // The texts go in as quoted JSON strings, which JavaScript reads as string literals, so they are
  // never pasted bare into the script.
  json::append_quoted(script, css_colour);
  script += ");\nwindow.__TESSALINE_THEME__ = {\"id\": ";
  json::append_quoted(script, theme_id);
  script += ", \"background\": ";
  json::append_quoted(script, colour);
  script += "};";
  g_free(css_colour);
  add_page_start_script(m_manager, script);
  GtkCssProvider *provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_window)),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference, so the provider lives on after this one is dropped.
  g_object_unref(provider);
}

// TRUE keeps the window open. With no callback set the answer is FALSE, and GTK then destroys the
// window, which leads to destroyed().
gboolean DesktopWindow::delete_event(GtkWidget *, GdkEvent *, gpointer self) {
  auto *w = static_cast<DesktopWindow *>(self);
  return w->on_close_request && w->on_close_request();
}

void DesktopWindow::destroyed(GtkWidget *, gpointer self) {
  auto *w = static_cast<DesktopWindow *>(self);
  w->m_alive = false;
  w->m_outbox->close();
  w->m_input_order->detach();
  // The view is still valid at this point, since GTK takes down a window's children after the
  // connected "destroy" handlers. Disconnecting matters because someone else's reference may keep
  // the view alive longer than this object.
  g_signal_handlers_disconnect_by_data(w->m_view, w);
  // Comes last, so a callback that calls back into this window already finds it closed and gets an
  // error rather than a dead widget.
  if (w->on_destroyed)
    w->on_destroyed();
}

gboolean DesktopWindow::configure_event(GtkWidget *, GdkEventConfigure *, gpointer self) {
  static_cast<DesktopWindow *>(self)->remember_normal_geometry();
  return FALSE;
}

gboolean DesktopWindow::map_event(GtkWidget *, GdkEvent *, gpointer self) {
  auto *w = static_cast<DesktopWindow *>(self);
  // A window hidden and shown again at once can still be the window manager's while it is moved
  // (and so the move lost); once it is mapped, the same move goes through the manager. The news
  // of a mapping may come after the window was hidden again, and then waits for the next one.
  if (!gtk_widget_get_visible(GTK_WIDGET(w->m_window)))
    return FALSE;
  // The exchange empties the slot, so the kept place is used for one mapping and cannot override a
  // later move when the window is shown again.
  if (auto p = std::exchange(w->m_moved_while_hidden, std::nullopt))
    gtk_window_move(w->m_window, p->x, p->y);
  return FALSE;
}

// Serves both focus signals; the event's own flag tells them apart, and the payload is already
// JSON text.
gboolean DesktopWindow::focus_event(GtkWidget *, GdkEventFocus *event, gpointer self) {
  static_cast<DesktopWindow *>(self)->deliver(focus_changed_event, event->in ? "true" : "false");
  return FALSE;
}

void DesktopWindow::load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer self) {
  // A new document has none of the old one's subscriptions.
  if (event == WEBKIT_LOAD_COMMITTED) {
    // Commit is the moment the new document replaces the old one. Clearing at an earlier load step
    // would cut off a page that is still running, and that stays if the load fails.
    auto *w = static_cast<DesktopWindow *>(self);
    w->m_listeners.clear();
    w->m_outbox->clear();
    w->m_input_order->document_changed();
  }
}

int DesktopWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(m_window)); }

// Records geometry only while the window is realized, visible and neither maximized nor full
// screen; otherwise the last values stand. A window maximized from 800 x 600 is therefore still
// saved as 800 x 600.
void DesktopWindow::remember_normal_geometry() {
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(m_window)))
    return;
  auto state = gdk_window_get_state(gdk);
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
    return;
  if (auto s = inner_size())
    m_normal_size = *s;
  if (auto p = outer_position())
    m_normal_position = *p;
}

// Subscriptions are keyed by id, so the names are searched one by one; several ids may carry the
// same event.
bool DesktopWindow::listens(const std::string &event) const {
  for (const auto &[id, name] : m_listeners)
    if (name == event)
      return true;
  return false;
}

// An event is posted once however many subscriptions name it, and is dropped, not kept for later,
// when there are none.
void DesktopWindow::deliver(const std::string &event, const std::string &payload_json) {
  if (!m_alive || !listens(event))
    return;
  m_outbox->post(event, payload_json);
}

Result<void> DesktopWindow::show() {
  if (!m_alive)
    return gone();
  gtk_widget_show(GTK_WIDGET(m_window));
  raise_unmanaged();
  return {};
}

void DesktopWindow::raise_unmanaged() {
  // No window manager keeps an unmanaged window above its own ones; one that raises its frames
  // to the very top would cover it until it is raised again, at its next show or move.
  if (m_unmanaged)
    if (GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window)))
      gdk_window_raise(gdk);
}

Result<void> DesktopWindow::hide() {
  if (!m_alive)
    return gone();
  // Must come before the hide, because a window that is not visible is no longer measured.
  remember_normal_geometry();
  gtk_widget_hide(GTK_WIDGET(m_window));
  return {};
}

Result<void> DesktopWindow::set_focus() {
  if (!m_alive)
    return gone();
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  // A window manager may refuse focus to a request with an old timestamp, so the X server is asked
  // for its present time. An unrealized window, or one not on X11, has only GDK_CURRENT_TIME.
  guint32 time = gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(m_window, time);
  return {};
}

Result<void> DesktopWindow::set_skip_taskbar(bool skip) {
  if (!m_alive)
    return gone();
  gtk_window_set_skip_taskbar_hint(m_window, skip);
  return {};
}

Result<void> DesktopWindow::minimize() {
  if (!m_alive)
    return gone();
  gtk_window_iconify(m_window);
  return {};
}

Result<bool> DesktopWindow::is_visible() {
  if (!m_alive)
    return gone().take_error();
  return bool(gtk_widget_get_visible(GTK_WIDGET(m_window)));
}

// Success means only that the script was handed to WebKit: no callback is given, so its result or
// an exception in it is not reported.
Result<void> DesktopWindow::eval(const std::string &script) {
  if (!m_alive)
    return gone();
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), gssize(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return {};
}

Result<Point> DesktopWindow::outer_position() {
  if (!m_alive)
    return gone().take_error();
  int s = scale();
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  // Frame extents include the window manager's decorations and are used only once the window is
  // mapped; before that GTK's own idea of the position has to do. A frame at x = 100 on scale 2 is
  // reported as 200.
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return Point{frame.x * s, frame.y * s};
  }
  int x = 0, y = 0;
  gtk_window_get_position(m_window, &x, &y);
  return Point{x * s, y * s};
}

Result<Size> DesktopWindow::outer_size() {
  if (!m_alive)
    return gone().take_error();
  int s = scale();
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return Size{uint32_t(frame.width * s), uint32_t(frame.height * s)};
  }
  // An unmapped window has no frame to measure, so the outer size equals the inner one.
  return inner_size();
}

Result<Size> DesktopWindow::inner_size() {
  if (!m_alive)
    return gone().take_error();
  int w = 0, h = 0, s = scale();
  gtk_window_get_size(m_window, &w, &h);
  return Size{uint32_t(w * s), uint32_t(h * s)};
}

Result<void> DesktopWindow::set_position(Point p) {
  if (!m_alive)
    return gone();
  const Point to{logical(p.x, scale()), logical(p.y, scale())};
  // The move is made at once either way; for an unmapped window it is also kept, for map_event to
  // repeat. A move while mapped discards an older kept place, which would otherwise pull the
  // window back later.
  if (gtk_widget_get_mapped(GTK_WIDGET(m_window)))
    m_moved_while_hidden.reset();
  else
    m_moved_while_hidden = to;
  gtk_window_move(m_window, to.x, to.y);
  raise_unmanaged();
  return {};
}

Result<void> DesktopWindow::set_size(Size size) {
  if (!m_alive)
    return gone();
  int s = scale();
  // At scale 2 a width of 801 becomes 400, and a width of 1 becomes 0 and is raised to 1, since
  // GTK accepts only positive sizes.
  const int w = std::max(1, int(size.width) / s), h = std::max(1, int(size.height) / s);
  // The hints go first: under the old equal minimum and maximum, the resize would be held to the
  // old size.
  if (m_fixed_size)
    hold_size(w, h);
  gtk_window_resize(m_window, w, h);
  return {};
}

void DesktopWindow::hold_size(int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(m_window, nullptr, &hints,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

Result<bool> DesktopWindow::is_focused() {
  if (!m_alive)
    return gone().take_error();
  return bool(gtk_window_has_toplevel_focus(m_window));
}

// An empty optional means that no monitor was found, while an error means that the window is
// closed. Realizing creates the X window without showing it.
Result<std::optional<Monitor>> DesktopWindow::current_monitor() {
  if (!m_alive)
    return gone().take_error();
  // A window built hidden has no X window until realized; its place is known all the same.
  if (!gtk_widget_get_realized(GTK_WIDGET(m_window)))
    gtk_widget_realize(GTK_WIDGET(m_window));
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (!gdk)
    return std::optional<Monitor>();
  GdkMonitor *m = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!m)
    return std::optional<Monitor>();
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  int s = gdk_monitor_get_scale_factor(m);
  const char *model = gdk_monitor_get_model(m);
  // The monitor's own scale is applied here, not the window's: 1920 x 1080 at scale 2 is reported
  // as 3840 x 2160. A missing model name becomes an empty string.
  return std::optional<Monitor>(Monitor{model ? model : "", Point{r.x * s, r.y * s},
                                        Size{uint32_t(r.width * s), uint32_t(r.height * s)},
                                        double(s)});
}

// Const to callers although it may refresh the remembered geometry, hence the cast. A hidden
// window yields what hide() recorded. Needs a GTK window that still exists, as m_alive is not
// checked.
WindowState DesktopWindow::capture_state() const {
  WindowState state;
  auto *self = const_cast<DesktopWindow *>(this);
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  auto flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.visible = gtk_widget_get_visible(GTK_WIDGET(m_window));
  state.decorated = gtk_window_get_decorated(m_window);
  if (!state.maximized && !state.fullscreen && state.visible)
    self->remember_normal_geometry();
  state.size = m_normal_size;
  state.position = m_normal_position;
  return state;
}

void DesktopWindow::apply_state(const WindowState &state, bool visibility,
                                const std::vector<Monitor> &monitors) {
  gtk_window_set_decorated(m_window, state.decorated);
  (void)set_size(state.size);
  // Stored directly, because a window that is still hidden would not have its new size recorded by
  // remember_normal_geometry.
  m_normal_size = state.size;
  // When the check fails, the saved place is ignored and the remembered position keeps its earlier
  // value; the size is applied regardless.
  if (on_a_monitor(state, state.size, monitors)) {
    (void)set_position(state.position);
    m_normal_position = state.position;
  }
  // Follows size and place, so that leaving the maximized or full-screen state has a normal
  // geometry to return to.
  if (state.maximized)
    gtk_window_maximize(m_window);
  if (state.fullscreen)
    gtk_window_fullscreen(m_window);
  // Nothing is hidden here: a window saved as hidden just stays as it is.
  if (visibility && state.visible) {
    (void)show();
    (void)set_focus();
  }
}

} // namespace tsl::desktop
