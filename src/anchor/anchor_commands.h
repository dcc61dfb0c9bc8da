// The commands of the anchor bar and of the quick-access windows.
#pragma once

#include "commands/dispatcher.h"

#include <vector>

namespace tsl::anchor {

// update_anchor_window, update_anchor_size, update_anchor_color, trigger_anchor_rainbow,
// stop_anchor_rainbow, toggle_anchor_window, reposition_anchor_window.
std::vector<commands::Command> anchor_commands();
// resize_quick_access_window, show_quick_access_window_command, hide_anchor_quick_access.
std::vector<commands::Command> quick_access_commands();

} // namespace tsl::anchor
