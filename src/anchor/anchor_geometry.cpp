/*
 * Turns a relative position, an edge and sizes into pixel coordinates, without state or calls to
 * the window system. anchor_window_size gives the padded size, compute_anchor_position expects
 * that padded size and gives the corner, and the truncate functions make whole pixels of the
 * results.
 */
#include "anchor/anchor_geometry.h"

#include <cmath>
#include <limits>

namespace tsl::anchor {

namespace {

// The upper bound is applied last so that a window longer than the edge lines up with its far
// end.
double along_edge(double p, double length, double extent) {
  // p places the window's centre: p 0.9, length 1920 and extent 70 give 1728 - 35 = 1693. With p 1
  // the start of 1885 is cut to the far bound, 1850.
  double start = p * length - extent / 2;
  double lower = start > 0 ? start : 0;
  return length - extent < lower ? length - extent : lower;
}

bool horizontal(AnchorEdge edge) { return edge == AnchorEdge::Top || edge == AnchorEdge::Bottom; }

} // namespace

Position compute_anchor_position(double positionPercent, AnchorEdge edge, uint32_t monitor_width,
                                 uint32_t monitor_height, double window_width,
                                 double window_height) {
  const double W = monitor_width;
  const double H = monitor_height;
  switch (edge) {
  case AnchorEdge::Top:
    return {along_edge(positionPercent, W, window_width), -anchor_margin};
  // On a monitor 1080 high, a window 43 high gets y = 1057; its bar, 20 pixels down and 3 thick,
  // then ends exactly at 1080.
  case AnchorEdge::Bottom:
    return {along_edge(positionPercent, W, window_width), H - window_height + anchor_margin};
  case AnchorEdge::Left:
    return {-anchor_margin, along_edge(positionPercent, H, window_height)};
  case AnchorEdge::Right:
    return {W - window_width + anchor_margin, along_edge(positionPercent, H, window_height)};
  }
  return {};
}

Extent anchor_window_size(const AnchorGeometry &g) {
  const double along = g.width + 2 * anchor_margin;
  const double across = g.height + 2 * anchor_margin;
  if (horizontal(g.edge))
    return {along, across};
  return {across, along};
}

PixelRect anchor_shape_rect(const AnchorGeometry &g) {
  const int32_t a = truncate_to_i32(horizontal(g.edge) ? g.width : g.height);
  const int32_t b = truncate_to_i32(horizontal(g.edge) ? g.height : g.width);
  const auto m = static_cast<int32_t>(anchor_margin);
  return {m, m, a, b};
}

int32_t truncate_to_i32(double value) {
  // NaN and the limits are handled before the cast, because converting a double outside the
  // integer's range is undefined behaviour.
  if (std::isnan(value))
    return 0;
  constexpr auto lo = std::numeric_limits<int32_t>::min();
  constexpr auto hi = std::numeric_limits<int32_t>::max();
  if (value <= lo)
    return lo;
  if (value >= hi)
    return hi;
  return static_cast<int32_t>(value);
}

uint32_t truncate_to_u32(double value) {
  if (std::isnan(value) || value <= 0)
    return 0;
  constexpr auto hi = std::numeric_limits<uint32_t>::max();
  if (value >= hi)
    return hi;
  return static_cast<uint32_t>(value);
}

} // namespace tsl::anchor
