// The window "anchor": its creation from the stored preferences, and the sizing, placing and
// shaping that every later re-placement of the bar shares.
#pragma once

#include "anchor/anchor_geometry.h"
#include "core/app.h"
#include "core/result.h"

namespace tsl::anchor {

// Nothing when the stored preferences switch the bar off (one line on the standard output);
// "No primary monitor found" without a primary monitor; else the window, built and shaped.
Result<void> create_anchor_window(App &app);

// Clips the window to the bar and moves it to (x, y), truncated to whole pixels.
Result<void> apply_anchor_window_shape(Window &window, const AnchorGeometry &geometry, double x,
                                       double y);

// Sizes (with `resize`), places and shapes an existing window "anchor"; without the window or a
// primary monitor nothing is done.
Result<void> apply_anchor_geometry(App &app, const AnchorGeometry &geometry, bool resize);

} // namespace tsl::anchor
