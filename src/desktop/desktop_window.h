// A window of the program: a GTK window holding one web view that shows one of our pages, with
// the events its page listens for and the geometry the window-state service keeps.
#pragma once

#include "core/app.h"
#include "desktop/event_outbox.h"
#include "desktop/input_order.h"
#include "desktop/window_state_file.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tsl::desktop {

class DesktopWindow : public Window {
public:
  // The web view is built by the caller (it needs the shared context); the window takes it.
  DesktopWindow(const WindowSpec &spec, WebKitWebView *view, WebKitUserContentManager *manager);
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow &) = delete;
  DesktopWindow &operator=(const DesktopWindow &) = delete;

  const std::string &label() const override { return m_label; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> set_skip_taskbar(bool skip) override;
  Result<void> minimize() override;
  Result<bool> is_visible() override;
  Result<void> eval(const std::string &script) override;
  Result<Point> outer_position() override;
  Result<Size> outer_size() override;
  Result<Size> inner_size() override;
  Result<void> set_position(Point position) override;
  Result<void> set_size(Size size) override;
  Result<bool> is_focused() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<void> set_shape(int32_t x, int32_t y, int32_t width,
                         int32_t height) override; // window_shape.cpp

  GtkWindow *gtk_window() const { return m_window; }
  WebKitWebView *web_view() const { return m_view; }
  WebKitUserContentManager *content_manager() const { return m_manager; }
  void load_page(const std::string &page);
  // The colour the window shows where its page has not drawn (before the first frame), opaque,
  // and the page's own background (--bg-primary) until the page sets its colours; a text that is
  // not a CSS colour changes nothing. The page is told the id of the theme the colour is taken
  // from and the colour as written (window.__TESSALINE_THEME__), so that it sets colours it
  // remembers only when they are that theme's.
  void set_background(const std::string &colour, const std::string &theme_id);

  // Event subscriptions of the page, by subscription id; cleared when a new page loads.
  void add_listener(uint64_t id, std::string event) { m_listeners[id] = std::move(event); }
  void remove_listener(uint64_t id) { m_listeners.erase(id); }
  bool listens(const std::string &event) const;
  // Delivers an event to the page when it listens for it; events keep their order, and those
  // that come while the page runs earlier ones travel together.
  void deliver(const std::string &event, const std::string &payload_json);

  // The window's state for saving; size and position stay those of the normal window while it
  // is maximized or full screen.
  WindowState capture_state() const;
  // Applies a saved state; `visibility` also shows and focuses, or keeps hidden, as saved.
  void apply_state(const WindowState &state, bool visibility, const std::vector<Monitor> &monitors);

  // Called when the user asks to close; when it answers false the window is destroyed.
  std::function<bool()> on_close_request;
  // Called once when the GTK window is gone.
  std::function<void()> on_destroyed;

private:
  static gboolean delete_event(GtkWidget *, GdkEvent *, gpointer self);
  static void destroyed(GtkWidget *, gpointer self);
  static gboolean configure_event(GtkWidget *, GdkEventConfigure *, gpointer self);
  static gboolean map_event(GtkWidget *, GdkEvent *, gpointer self);
  static gboolean focus_event(GtkWidget *, GdkEventFocus *, gpointer self);
  static void load_changed(WebKitWebView *, WebKitLoadEvent, gpointer self);
  int scale() const;
  void raise_unmanaged();
  void hold_size(int width, int height); // logical pixels
  void remember_normal_geometry();

  std::string m_label;
  GtkWindow *m_window = nullptr;
  WebKitWebView *m_view = nullptr;
  WebKitUserContentManager *m_manager = nullptr;
  std::map<uint64_t, std::string> m_listeners;
  std::shared_ptr<EventOutbox> m_outbox;
  std::shared_ptr<InputOrder> m_input_order;
  Size m_normal_size;
  Point m_normal_position;
  // The last place asked for while the window was not mapped (logical pixels).
  std::optional<Point> m_moved_while_hidden;
  bool m_alive = true;
  bool m_fixed_size = false;
  bool m_unmanaged = false;
};

} // namespace tsl::desktop
