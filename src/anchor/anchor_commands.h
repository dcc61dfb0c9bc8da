// The commands of the anchor bar.
#pragma once

#include "commands/dispatcher.h"

#include <vector>

namespace tsl::anchor {

// update_anchor_window, update_anchor_size, update_anchor_color, trigger_anchor_rainbow,
// stop_anchor_rainbow, toggle_anchor_window, reposition_anchor_window.
std::vector<commands::Command> anchor_commands();

} // namespace tsl::anchor
