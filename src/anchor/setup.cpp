/*
 * Hides the main window for an automatic start, then builds the tray icon and the anchor bar. A
 * missing main window is passed over, while a tray error returns before the bar is created.
 */
#include "anchor/setup.h"

#include "anchor/anchor_window.h"
#include "windows/window_lookup.h"

#include <algorithm>

namespace tsl::anchor {

void apply_autostart(App &app, const std::vector<std::string> &args) {
  if (std::find(args.begin(), args.end(), "--autostart") == args.end())
    return;
  Window *main = windows::get_webview_window_by_label(app, "main");
  if (!main)
    return;
  (void)main->set_skip_taskbar(true);
  (void)main->hide();
}

Result<void> setup(App &app, const std::vector<std::string> &args,
                   const std::function<Result<void>()> &create_tray_icon) {
  apply_autostart(app, args);
  if (auto tray = create_tray_icon(); !tray)
    return tray;
  return create_anchor_window(app);
}

} // namespace tsl::anchor
