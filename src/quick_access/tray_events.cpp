/*
 * Turns button releases on the tray icon into window actions; presses, other event kinds and the
 * middle button do nothing. A right release passes from_anchor as false, which selects the tray
 * window, and without a "main" window a left release has no effect.
 */
#include "quick_access/tray_events.h"

#include "main_window/window_lookup.h"
#include "quick_access/quick_access.h"

namespace tsl::quick_access {

void on_tray_icon_event(App &app, const TrayEvent &event) {
  if (event.kind != TrayEvent::Kind::Click || !event.released)
    return;
  if (event.button == TrayEvent::Button::Left) {
    Window *main = main_window::get_webview_window_by_label(app, "main");
    if (!main)
      return;
    // Each step is tried even when the one before it failed.
    (void)main->set_skip_taskbar(false);
    (void)main->show();
    (void)main->set_focus();
  } else if (event.button == TrayEvent::Button::Right) {
    (void)show_quick_access_window(app, event.x, event.y, false);
  }
}

} // namespace tsl::quick_access
