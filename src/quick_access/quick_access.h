// The quick-access windows: created hidden on first use (their page sizes and shows them), then
// hidden and shown again; and their commands.
#pragma once

#include "commands/dispatcher.h"
#include "core/app.h"
#include "core/result.h"

#include <vector>

namespace tsl::quick_access {

// Creates the window of the kind at the request's place, hides it when visible, or moves it
// there again and sends the kind's reopen event when hidden. (x, y) in physical pixels.
Result<void> show_quick_access_window(App &app, double x, double y, bool from_anchor);

// resize_quick_access_window, show_quick_access_window_command, hide_anchor_quick_access.
std::vector<commands::Command> quick_access_commands();

} // namespace tsl::quick_access
