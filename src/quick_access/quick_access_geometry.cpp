/*
 * Placement arithmetic for the two popup windows, with the table of their kinds and the shared
 * record of the last request's y. The calculations touch no window: callers pass in positions and
 * monitor sizes and apply the result themselves.
 */
#include "quick_access/quick_access_geometry.h"

#include <cmath>

namespace tsl::quick_access {

namespace {

// Indexed by from_anchor, so the false entry must stay first.
constexpr QuickAccessKind kinds[] = {
    {false, "tray-quick-access", "tray.html", "tray-quick-access-reopen"},
    {true, "anchor-quick-access", "anchor-quick-access.html", "anchor-quick-access-reopen"},
};

double at_least(double v, double lower) { return v > lower ? v : lower; }
double at_most(double v, double upper) { return upper < v ? upper : v; }

} // namespace

const QuickAccessKind &quick_access_kind(bool from_anchor) { return kinds[from_anchor ? 1 : 0]; }

double quick_access_height(double requested, double primary_height) {
  if (std::isnan(requested))
    requested = quick_access_start_height;
  return at_most(at_least(requested, quick_access_start_height), 0.8 * primary_height);
}

Position anchor_quick_access_position(AnchorEdge edge, double ax, double ay, double h) {
  switch (edge) {
  case AnchorEdge::Top:
    return {ax - 150, 3};
  case AnchorEdge::Bottom:
    // The window's bottom edge meets the anchor's top: ay = 1040 with h = 400 gives 640.
    return {ax - 150, ay - h};
  case AnchorEdge::Left:
    return {3, ay - h / 2};
  case AnchorEdge::Right:
    return {ax - quick_access_width, ay - h / 2};
  }
  return {};
}

Position clamp_quick_access_position(Position p, double height, double monitor_width,
                                     double monitor_height) {
  // The upper bound is applied last and so wins: on a monitor 1080 high, a height of 1100 gives y
  // = -23. For x, a width of 1920 allows at most 1614.
  return {at_most(at_least(p.x, 0), monitor_width - 306),
          at_most(at_least(p.y, 0), monitor_height - height - 3)};
}

Position anchor_request_position(AnchorEdge edge, double ax, double ay) {
  switch (edge) {
  case AnchorEdge::Top:
    return {ax, ay + 1};
  case AnchorEdge::Bottom:
    return {ax, ay - 200};
  case AnchorEdge::Left:
    return {ax + 1, ay};
  case AnchorEdge::Right:
    return {ax - quick_access_width, ay};
  }
  return {};
}

LastQuickAccessY &last_quick_access_y() {
  static LastQuickAccessY value;
  return value;
}

} // namespace tsl::quick_access
