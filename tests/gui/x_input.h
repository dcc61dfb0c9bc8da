// Real pointer and keyboard input for the gui tests, sent through XTest as a user's devices would
// send it (synthetic GDK events never reach a web view). Points are root-window coordinates.
// Every helper waits until the X server has taken its events and lets the main loop run after
// each one, so GTK and WebKit see every press, motion and release in order.
#pragma once

#include "gui/gui_support.h"

#include <chrono>
#include <string>
#include <vector>

namespace tsl::gui {

struct RootPoint {
  int x = 0, y = 0;
  bool operator==(const RootPoint &) const = default;
};

// A rectangle in the page's CSS pixels, as getBoundingClientRect gives it.
struct PageRect {
  double x = 0, y = 0, width = 0, height = 0;
};
struct RootRect {
  int x = 0, y = 0, width = 0, height = 0;
  RootPoint centre() const { return {x + width / 2, y + height / 2}; }
};

// The bounding rectangle of the first element that matches a CSS selector, or none.
std::optional<PageRect> element_rect(desktop::DesktopWindow &window, const std::string &selector);
// Where a page point or rectangle is on the root window: the client area's place from the X
// server, the web view's place in the window, the page zoom and the screen scale.
RootPoint to_root(desktop::DesktopWindow &window, double page_x, double page_y);
RootRect to_root(desktop::DesktopWindow &window, const PageRect &rect);

// Pointer. Buttons are X button numbers: 1 left, 2 middle, 3 right.
void x_move(int x, int y);
void x_press(int x, int y, unsigned button = 1); // moves there first
void x_release(unsigned button = 1);             // where the pointer is
void x_click(int x, int y, unsigned button = 1);
// Two clicks that the program takes as one double click, even under load.
void x_double_click(int x, int y, unsigned button = 1);
// Presses at `from`, moves to `to` in `steps` even steps and releases there. When the press
// lands on a web view, each step waits until its page has counted the motion (a pointermove
// listener the drag adds to the page), so none is merged into the next; then the main loop runs
// for `step_interval`.
void x_drag(RootPoint from, RootPoint to, int steps = 10,
            std::chrono::milliseconds step_interval = 20ms, unsigned button = 1);

// Modifier keys held around wheel clicks, as a bit set.
enum Modifier : unsigned { NoModifier = 0, Control = 1, Shift = 2, Alt = 4 };
enum class Wheel { Up, Down };
// Moves to (x, y) and turns the wheel `clicks` notches (buttons 4 and 5) with the modifiers
// held down, pressed as keys before and released after. It first waits until the page under the
// pointer has drawn a frame: WebKit drops the wheel on a page that has not. WebKit turns the
// wheel sideways while Shift is down (deltaX instead of deltaY).
void x_wheel(int x, int y, Wheel direction, int clicks = 1, unsigned modifiers = NoModifier);

// Keys by X keysym name ("Escape", "Control_L", "z", "plus"). A keysym on the shifted level of
// its key brings Shift with it; one that the keyboard map lacks is put on a spare keycode for the
// time of the key. An unknown name fails the test.
void x_key(const std::string &keysym_name);
// Presses the keys in order and releases them in reverse: x_chord({"Control_L", "z"}).
void x_chord(const std::vector<std::string> &keysym_names);
// Types UTF-8 text key by key, each character by its own keysym as above ("\n" is Return,
// "\t" Tab). Text that is not UTF-8 or holds other control characters fails the test and types
// nothing.
void x_type(const std::string &text);

} // namespace tsl::gui
