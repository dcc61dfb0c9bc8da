// The quick-access windows: created hidden on first use (their page sizes and shows them), then
// hidden and shown again; and their commands.
#pragma once

#include "commands/dispatcher.h"
#include "core/app.h"
#include "core/result.h"

#include <vector>

namespace tsl::quick_access {

// Creates the window of the kind at the request's place, hides it when visible (the tray kind;
// the anchor kind stays), or moves it there again and sends the kind's reopen event when hidden.
// (x, y) in physical pixels.
Result<void> show_quick_access_window(App &app, double x, double y, bool from_anchor);

// resize_quick_access_window, show_quick_access_window_command, hide_anchor_quick_access,
// anchor_bar_hover (the anchor page reports the pointer entering or leaving the bar; sent on as
// the event "anchor-bar-hover") and anchor_bar_hovered (where it last was).
std::vector<commands::Command> quick_access_commands();

} // namespace tsl::quick_access
