// Where the anchor bar's window goes: the placement rule along the four screen edges, the window's
// size (the bar plus a 20-pixel margin on every side) and the bar's rectangle inside it.
// Pure computations in physical pixels of the primary monitor.
#pragma once

#include "anchor/anchor_preferences.h"

#include <cstdint>

namespace tsl::anchor {

using records::AnchorEdge;
using records::AnchorGeometry;

inline constexpr double anchor_margin = 20.0;

struct Position {
  double x = 0;
  double y = 0;
  bool operator==(const Position &) const = default;
};

struct Extent {
  double width = 0;
  double height = 0;
  bool operator==(const Extent &) const = default;
};

// A rectangle in whole pixels, relative to a window's top-left corner.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelRect &) const = default;
};

// The window's top-left corner, unrounded: the margin on the bar's side lies beyond the monitor's
// edge, and along the edge the window stays on the monitor (the far bound wins when they cross).
Position compute_anchor_position(double positionPercent, AnchorEdge edge, uint32_t monitor_width,
                                 uint32_t monitor_height, double window_width,
                                 double window_height);

// The bar plus the margin on both sides; length and thickness exchange on the left and right.
Extent anchor_window_size(const AnchorGeometry &geometry);

// The bar's rectangle at the margin's offset; each extent truncated to whole pixels.
PixelRect anchor_shape_rect(const AnchorGeometry &geometry);

// Toward zero, saturating at the 32-bit limits; NaN gives 0.
int32_t truncate_to_i32(double value);
// The same for sizes: negative values give 0.
uint32_t truncate_to_u32(double value);

} // namespace tsl::anchor
