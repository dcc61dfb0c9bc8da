// The window look-ups that every window command shares.
#pragma once

#include "core/app.h"
#include "core/result.h"

#include <string_view>

namespace tsl::main_window {

// The window with this label, or nullptr.
Window *get_webview_window_by_label(App &app, std::string_view label);

// The outer position of the labelled window: "Window 'x' not found" when there is none, the
// shell's own text when the query fails.
Result<Point> window_outer_position(App &app, std::string_view label);

// Off the taskbar, then hidden; stops at the first failing step.
Result<void> hide_to_tray(Window &window);
// Back on the taskbar, shown, focused; stops at the first failing step.
Result<void> bring_back(Window &window);

} // namespace tsl::main_window
