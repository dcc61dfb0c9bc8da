// The two quick-access windows (tray and anchor kinds), their size and placement rules, and the
// process-wide vertical position of the last quick-access request.
#pragma once

#include "anchor/anchor_geometry.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace tsl::quick_access {

// The windows are placed next to the anchor bar, in the terms of its geometry.
using anchor::Position;
using records::AnchorEdge;

struct QuickAccessKind {
  bool from_anchor;
  std::string_view label;
  std::string_view page;
  std::string_view reopen_event;
};

const QuickAccessKind &quick_access_kind(bool from_anchor);

inline constexpr double quick_access_width = 300.0;
inline constexpr double quick_access_start_height = 200.0;

// The height the page asked for, at least 200 and at most 80 % of the primary monitor's height;
// the upper bound wins. Not a number counts as 200.
double quick_access_height(double requested, double primary_height);

// Next to the anchor bar, by its edge; (ax, ay) is the anchor window's outer position.
Position anchor_quick_access_position(AnchorEdge edge, double ax, double ay, double height);

// Kept on the monitor measured from (0, 0); the upper bounds win.
Position clamp_quick_access_position(Position p, double height, double monitor_width,
                                     double monitor_height);

// Where the anchor's quick-access window is asked for, by the anchor's edge.
Position anchor_request_position(AnchorEdge edge, double ax, double ay);

// One optional number behind a lock, held only while it is read or written.
class LastQuickAccessY {
public:
  void set(double y) {
    std::lock_guard lock(m_mutex);
    m_y = y;
  }
  std::optional<double> get() const {
    std::lock_guard lock(m_mutex);
    return m_y;
  }

private:
  mutable std::mutex m_mutex;
  std::optional<double> m_y;
};

// The one record of the process.
LastQuickAccessY &last_quick_access_y();

} // namespace tsl::quick_access
