/*
 * Opens, toggles, resizes and hides two undecorated popup windows, one requested at a screen point
 * and one placed by the anchor bar. A request finds its window by the kind's label and then
 * creates, hides or repositions it. A new window is invisible and has a provisional height; the
 * resize command later sets the real height and place. For the kind that is not from the anchor,
 * the request's y goes into a process-wide record that the resize reads back, so a request has to
 * come before the first resize.
 */
#include "quick_access/quick_access.h"

#include "main_window/window_lookup.h"
#include "quick_access/quick_access_geometry.h"
#include "records/preferences.h"
#include "storage/preferences_file.h"

#include "core/log.h"
#include <string>

namespace tsl::quick_access {

namespace {

using anchor::truncate_to_i32;
using anchor::truncate_to_u32;
using commands::Context;

Point pixel_point(Position p) { return {truncate_to_i32(p.x), truncate_to_i32(p.y)}; }

Result<Window *> create_quick_access_window(App &app, const QuickAccessKind &kind, double x,
                                            double y) {
  WindowSpec spec;
  spec.label = std::string(kind.label);
  spec.page = std::string(kind.page);
  spec.title = "Quick Access";
  spec.width = quick_access_width;
  spec.height = quick_access_start_height;
  spec.x = x;
  spec.y = y;
  spec.resizable = false;
  spec.visible = false;
  spec.decorations = false;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.focused = true;
  spec.file_drop = false;
  // The error is logged here because the caller only tests the result and reports success either
  // way.
  auto window = app.create_window(spec);
  if (!window)
    log_line("Erreur en créant la fenêtre : " + window.error());
  return window;
}

Result<void> show_again(App &app, Window &window, const QuickAccessKind &kind, double x, double y) {
  last_quick_access_y().set(y);
  // 150 is half the window's width, so the anchor kind is centred on x: a request at x = 800 puts
  // the left edge at 650 and the top at 3.
  Position target{x - 150, 3};
  if (!kind.from_anchor) {
    Window *again = main_window::get_webview_window_by_label(app, kind.label);
    if (!again)
      return fail("Window '" + std::string(kind.label) + "' not found");
    // The window may have been resized since it was made, so its present height is read, not the
    // starting one. Its bottom right corner then lands on the request: (1000, 900) with a height
    // of 420 gives (700, 480).
    auto size = again->outer_size();
    if (!size)
      return std::move(size).take_error();
    target = {x - quick_access_width, y - size->height};
  }
  // The move comes first, so the page hears of the reopening with the window already in place; a
  // failed move returns before the event is sent. Nothing here calls show.
  if (auto moved = window.set_position(pixel_point(target)); !moved)
    return moved;
  (void)app.emit(kind.reopen_event, "null");
  return window.set_focus();
}

} // namespace

Result<void> show_quick_access_window(App &app, double x, double y, bool from_anchor) {
  const QuickAccessKind &kind = quick_access_kind(from_anchor);
  log_line(format_text("fct show_quick_access_window position.x=%g position.y=%g", x, y));
  Window *window = main_window::get_webview_window_by_label(app, kind.label);
  if (!window) {
    // The starting place assumes the starting size of 300 by 200: a tray request at (1000, 900)
    // gives (700, 700), which puts the bottom right corner on the request.
    Position start{x - quick_access_width, from_anchor ? 3 : y - quick_access_start_height};
    if (!from_anchor)
      last_quick_access_y().set(y);
    // A failed build is reported only on the error stream; the next request tries again.
    if (create_quick_access_window(app, kind, start.x, start.y))
      log_line(format_text("Fenêtre créée avec succès en %g,%g", start.x, start.y));
    return {};
  }
  // A visibility that cannot be read counts as hidden, so the request goes on to show_again
  // instead of failing.
  auto visible = window->is_visible();
  if (visible && *visible) {
    // The bar asks again whenever the pointer comes back to it: that keeps the window.
    if (from_anchor)
      return {};
    return window->hide();
  }
  return show_again(app, *window, kind, x, y);
}

namespace {

Result<std::string> resize_quick_access_window(Context &c) {
  auto requested = c.args.number("height");
  if (!requested)
    return std::move(requested).take_error();
  auto from_anchor = c.args.boolean("fromAnchor");
  if (!from_anchor)
    return std::move(from_anchor).take_error();
  const QuickAccessKind &kind = quick_access_kind(*from_anchor);
  Window *window = main_window::get_webview_window_by_label(c.app, kind.label);
  // With no window there is nothing to resize, and the page gets the same "null" as after a
  // success.
  if (!window)
    return std::string("null");
  auto primary = c.app.primary_monitor();
  if (!primary)
    return fail("Failed to get primary monitor");
  // The fraction is dropped once, and the same whole height then serves for the size, the position
  // and the clamp. A request for 950 on a primary monitor 1080 high gives 864.
  const uint32_t height = truncate_to_u32(quick_access_height(*requested, primary->size.height));
  if (auto sized = window->set_size({static_cast<uint32_t>(quick_access_width), height}); !sized)
    return std::move(sized).take_error();

  Position target;
  if (kind.from_anchor) {
    auto anchor_at = main_window::window_outer_position(c.app, "anchor");
    if (!anchor_at)
      return std::move(anchor_at).take_error();
    auto loaded = storage::load_preferences(c.app);
    // Preferences that cannot be loaded do not stop the resize: the edge is then taken from a
    // default-constructed record.
    auto edge =
        records::parse_anchor_edge(loaded ? loaded->anchor : records::AnchorPreferences{}).edge;
    target = anchor_quick_access_position(edge, anchor_at->x, anchor_at->y, height);
  } else {
    auto own = window->outer_position();
    if (!own)
      return std::move(own).take_error();
    auto last_y = last_quick_access_y().get();
    if (!last_y)
      return fail("Cursor position not set");
    // Keeps the window's x and holds the bottom edge at the last requested y while the height
    // changes: y = 900 with a height of 350 gives a top of 550, and growing to 400 moves the top
    // to 500.
    target = {static_cast<double>(own->x), *last_y - height};
  }
  log_line(
      format_text("resize_quick_access_window to x=%g y=%g height=%u", target.x, target.y, height));
  auto monitor = window->current_monitor();
  if (!monitor)
    return std::move(monitor).take_error();
  // The lookup can succeed and still yield no monitor, so the pointer inside the result needs its
  // own test before it is used below.
  if (!*monitor)
    return fail("No monitor found");
  target =
      clamp_quick_access_position(target, height, (*monitor)->size.width, (*monitor)->size.height);
  log_line(format_text("Adjusted position: x=%g y=%g", target.x, target.y));
  if (auto moved = window->set_position(pixel_point(target)); !moved)
    return std::move(moved).take_error();
  return std::string("null");
}

// Reads the preferences on each request, so a changed edge counts from the next one. The command
// resolves with "null" even when the anchor's position cannot be read, which is logged, or when
// showing fails.
Result<std::string> show_quick_access_window_command(Context &c) {
  auto loaded = storage::load_preferences(c.app);
  auto edge =
      records::parse_anchor_edge(loaded ? loaded->anchor : records::AnchorPreferences{}).edge;
  auto anchor_at = main_window::window_outer_position(c.app, "anchor");
  if (!anchor_at) {
    log_line("Impossible de récupérer la position : " + anchor_at.error());
    return std::string("null");
  }
  // For the anchor kind the show path places the window by x alone, with its top at 3; the resize
  // command places it by the edge.
  Position at = anchor_request_position(edge, anchor_at->x, anchor_at->y);
  (void)show_quick_access_window(c.app, at.x, at.y, true);
  return std::string("null");
}

// Whether the pointer is over the anchor bar, as its page last said: the anchor's quick-access
// window stays while the pointer is over the bar or inside it. The event loop's own.
bool &anchor_bar_pointer() {
  static bool over = false;
  return over;
}

Result<std::string> anchor_bar_hover(Context &c) {
  auto hovered = c.args.boolean("hovered");
  if (!hovered)
    return std::move(hovered).take_error();
  // Stored before the event is sent, so a page that reacts by asking anchor_bar_hovered gets the
  // new state.
  anchor_bar_pointer() = *hovered;
  (void)c.app.emit("anchor-bar-hover", *hovered ? "true" : "false");
  return std::string("null");
}

// Lets a page learn the present state without waiting for the next hover event; before the first
// report the answer is "false".
Result<std::string> anchor_bar_hovered(Context &) {
  return std::string(anchor_bar_pointer() ? "true" : "false");
}

// Hiding keeps the window, so the next request finds it by its label and takes the show_again
// path. A window that was never created counts as already hidden.
Result<std::string> hide_anchor_quick_access(Context &c) {
  Window *window = main_window::get_webview_window_by_label(c.app, "anchor-quick-access");
  if (!window)
    return std::string("null");
  if (auto hidden = window->hide(); !hidden)
    return std::move(hidden).take_error();
  return std::string("null");
}

} // namespace

std::vector<commands::Command> quick_access_commands() {
  using commands::Run;
  return {
      {"resize_quick_access_window", Run::Sync, resize_quick_access_window},
      {"show_quick_access_window_command", Run::Sync, show_quick_access_window_command},
      {"hide_anchor_quick_access", Run::Sync, hide_anchor_quick_access},
      {"anchor_bar_hover", Run::Sync, anchor_bar_hover},
      {"anchor_bar_hovered", Run::Sync, anchor_bar_hovered},
  };
}

} // namespace tsl::quick_access
