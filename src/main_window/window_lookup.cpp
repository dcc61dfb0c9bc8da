/*
 * Finds windows by label and moves them into and out of the tray state, passing the first failure
 * on to the caller as a Result.
 */
#include "main_window/window_lookup.h"

#include <string>

namespace tsl::main_window {

Window *get_webview_window_by_label(App &app, std::string_view label) { return app.window(label); }

Result<Point> window_outer_position(App &app, std::string_view label) {
  Window *window = get_webview_window_by_label(app, label);
  if (!window)
    return fail("Window '" + std::string(label) + "' not found");
  return window->outer_position();
}

Result<void> hide_to_tray(Window &window) {
  if (auto r = window.set_skip_taskbar(true); !r)
    return r;
  return window.hide();
}

Result<void> bring_back(Window &window) {
  // Undoes the taskbar step of hide_to_tray first, so the window has its entry again before it
  // appears.
  if (auto r = window.set_skip_taskbar(false); !r)
    return r;
  if (auto r = window.show(); !r)
    return r;
  return window.set_focus();
}

} // namespace tsl::main_window
