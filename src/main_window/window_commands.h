// The window commands of the dispatcher: hiding the main window to the tray and bringing it back,
// quitting, and the file picker.
#pragma once

#include "commands/dispatcher.h"

#include <vector>

namespace tsl::main_window {

// minimize_to_tray, show_from_tray, open_main_window, quit_app.
std::vector<commands::Command> main_window_commands();
// select_file.
std::vector<commands::Command> file_picker_commands();

} // namespace tsl::main_window
