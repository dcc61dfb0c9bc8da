// Driving the main page's settings dialog as a user does: real clicks, reading the page's state.
#pragma once

#include "gui/gui_support.h"

#include <string>

namespace tsl::gui {

// Whether a JavaScript condition holds in the page now.
bool holds(desktop::DesktopWindow &w, const std::string &condition);

// Clicks the element's centre until the page shows `until` (a window manager may take the first
// click of a window for itself). Fails the test when it never does.
void click_until(desktop::DesktopWindow &w, const std::string &selector, const std::string &until);

// Turns the mouse wheel over the scrolling `area` until the element is wholly inside it.
void wheel_into_view(desktop::DesktopWindow &w, const std::string &selector,
                     const std::string &area);

// A preferences record of a second start (the first would switch launch at login on by itself)
// with the start-up tip already seen; `anchor` is the anchor member's JSON text.
void seed_preferences(const PrivateHome &home, const std::string &anchor,
                      bool check_for_updates = false);

// Waits for the main page and opens the dialog through the tab strip's own settings entry.
void open_settings(desktop::DesktopWindow &main);

} // namespace tsl::gui
