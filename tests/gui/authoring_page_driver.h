// Driving the main page as its user does: elements found by what the user reads (labels,
// texts, tooltips), scrolled into view with the wheel, then clicked, typed into, dragged and
// chosen from through XTest.
#pragma once

#include "gui/gui_support.h"
#include "gui/x_input.h"

#include <optional>
#include <string>

namespace tsl::gui::authoring {

// Expressions for the page, each giving one element or null. Texts are compared trimmed.
namespace el {
std::string css(const std::string &selector);
// The first element matching the selector whose text is exactly `text`.
std::string with_text(const std::string &selector, const std::string &text);
// The input, select or text area of the label reading `label` (inside `scope` when given).
std::string field(const std::string &label, const std::string &scope = "document");
// The element matching the selector inside the nearest element matching `scope_selector` around
// the element `anchor`.
std::string inside(const std::string &anchor, const std::string &scope_selector,
                   const std::string &selector);
} // namespace el

// A point of an element in CSS pixels from its top left corner; the centre when negative.
struct Offset {
  double x = -1, y = -1;
};

class PageDriver {
public:
  explicit PageDriver(desktop::DesktopWindow &window) : m_window(window) {}
  desktop::DesktopWindow &window() { return m_window; }

  // Runs the body with `el` helpers in scope; see run_js.
  std::optional<std::string> js(const std::string &body);
  // Polls until the expression (a JavaScript condition) is true.
  bool wait_until(const std::string &condition, std::chrono::milliseconds limit = 20s);
  // Whether the element exists and the user can see and hit its centre (or the point).
  bool hittable(const std::string &element, Offset at = {});
  // Turns the wheel over the element's scrolling box until the element lies fully inside it and
  // stays still (no transition moving it), then gives its place on the screen.
  std::optional<RootRect> reveal(const std::string &element, Offset at = {});
  // Reveals the element and clicks its centre (or the point) with the left button (or another).
  bool click(const std::string &element, unsigned button = 1, Offset at = {});
  bool double_click(const std::string &element);
  // Clicks into a text field, selects what it holds with Ctrl+A and types the text over it.
  bool type_into(const std::string &element, const std::string &text);
  // Opens a drop-down list with a click and picks the entry with that label with the pointer.
  bool choose_option(const std::string &select, const std::string &label);
  // Moves the pointer onto the element (hover), without a click.
  bool hover(const std::string &element);

  // Drags one element onto a point of another with the left button, in small steps, as an
  // HTML drag and drop (the page sees dragstart, dragover and drop, not pointer moves).
  bool html_drag(const std::string &from, const std::string &to, double to_x_fraction = 0.5,
                 double to_y_fraction = 0.5);

private:
  // How many presses the page has seen, and a wait for more of them.
  int presses_seen();
  bool press_reached_page(int before, int presses);

  desktop::DesktopWindow &m_window;
};

} // namespace tsl::gui::authoring
