// Real pointer and keyboard input for the gui tests, sent through XTest as a user's devices would
// send it (synthetic GDK events never reach a web view). Points are root-window coordinates.
#pragma once

#include "gui/gui_support.h"

#include <string>

namespace tsl::gui {

void x_click(int x, int y);
// A key by X keysym name ("Escape").
void x_key(const std::string &keysym_name);

} // namespace tsl::gui
