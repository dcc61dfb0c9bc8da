/*
 * Computes the bar's placement from an AnchorGeometry and the primary monitor and applies it to
 * the window. create_anchor_window builds a new window and apply_anchor_geometry updates an
 * existing one; both finish in apply_anchor_window_shape, which clips the window to the bar and
 * sets its final place.
 */
#include "anchor/anchor_window.h"

#include "main_window/window_lookup.h"

#include "core/log.h"

namespace tsl::anchor {

namespace {

Point pixel_point(Position p) { return {truncate_to_i32(p.x), truncate_to_i32(p.y)}; }

Position place(const AnchorGeometry &g, const Monitor &monitor, Extent size) {
  return compute_anchor_position(g.positionPercent, g.edge, monitor.size.width, monitor.size.height,
                                 size.width, size.height);
}

} // namespace

Result<void> apply_anchor_window_shape(Window &window, const AnchorGeometry &geometry, double x,
                                       double y) {
  PixelRect bar = anchor_shape_rect(geometry);
  // As with a window region, a failed clip does not stop the move.
  (void)window.set_shape(bar.x, bar.y, bar.width, bar.height);
  auto moved = window.set_position(pixel_point({x, y}));
  if (!moved)
    return fail("SetWindowPos failed: " + moved.error());
  return {};
}

Result<void> apply_anchor_geometry(App &app, const AnchorGeometry &geometry, bool resize) {
  Window *window = main_window::get_webview_window_by_label(app, "anchor");
  if (!window)
    return {};
  auto monitor = app.primary_monitor();
  if (!monitor)
    return {};
  // A bar of 30 by 3 on the top edge gives a window of 70 by 43; on the left edge, 43 by 70.
  Extent size = anchor_window_size(geometry);
  Position at = place(geometry, *monitor, size);
  if (resize) {
    auto sized = window->set_size({truncate_to_u32(size.width), truncate_to_u32(size.height)});
    if (!sized)
      return sized;
  }
  // apply_anchor_window_shape sets the same place again. A failure here returns the plain error
  // and leaves the old clip.
  if (auto moved = window->set_position(pixel_point(at)); !moved)
    return moved;
  if (auto shaped = apply_anchor_window_shape(*window, geometry, at.x, at.y); !shaped)
    return shaped;
  log_line(format_text("Anchor window updated: position=(%g, %g), size=(%g, %g)", at.x, at.y,
                       size.width, size.height));
  return {};
}

Result<void> create_anchor_window(App &app) {
  auto loaded = storage::load_preferences(app);
  // Unreadable preferences do not stop the bar: the defaults have show set, so it is created on
  // the top edge.
  records::AnchorPreferences prefs = loaded ? loaded->anchor : records::AnchorPreferences{};
  if (!prefs.show) {
    log_line("Anchor is disabled in preferences, skipping creation");
    return {};
  }
  AnchorGeometry geometry = records::parse_anchor_edge(prefs);
  auto monitor = app.primary_monitor();
  // An error here, whereas apply_anchor_geometry reports success and leaves the window alone.
  if (!monitor)
    return fail("No primary monitor found");
  Extent size = anchor_window_size(geometry);
  Position at = place(geometry, *monitor, size);

  WindowSpec spec;
  // Later updates find the window by this label; with another one they would do nothing and still
  // report success.
  spec.label = "anchor";
  spec.page = "anchor.html";
  spec.title = "Anchor";
  spec.width = size.width;
  spec.height = size.height;
  spec.x = at.x;
  spec.y = at.y;
  spec.resizable = false;
  spec.visible = true;
  spec.transparent = true;
  spec.decorations = false;
  spec.always_on_top = true;
  spec.focused = false;
  spec.skip_taskbar = true;
  spec.shadow = false;
  spec.file_drop = false;
  spec.unmanaged = true;
  auto window = app.create_window(spec);
  if (!window)
    return std::move(window).take_error();
  // Clips the new window and moves it to the same corner in whole pixels. If the move fails, the
  // error is returned although the window already exists.
  return apply_anchor_window_shape(**window, geometry, at.x, at.y);
}

} // namespace tsl::anchor
