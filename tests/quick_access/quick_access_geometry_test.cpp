/*
 * Checks the pure position and height arithmetic with exact numbers, then the one piece of shared
 * state, the last y position, from two threads.
 */
#include "quick_access/quick_access_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tsl::quick_access;

namespace {

// The height is held between 200 and 80 percent of the monitor: 1080 gives 864. On a 200 high
// monitor that limit is 160, below the minimum. NaN ends at the minimum.
TEST(QuickAccessGeometry, HeightBounds) {
  EXPECT_EQ(quick_access_height(307, 1080), 307);
  EXPECT_EQ(quick_access_height(120, 1080), 200);
  EXPECT_EQ(quick_access_height(2000, 1080), 864);
  EXPECT_EQ(quick_access_height(std::nan(""), 1080), 200);
  // The upper bound wins on a monitor too small for the minimum.
  EXPECT_EQ(quick_access_height(120, 200), 160);
}

TEST(QuickAccessGeometry, PlacementByEdgeAndClamping) {
  EXPECT_EQ(anchor_quick_access_position(AnchorEdge::Top, 1693, -20, 300), (Position{1543, 3}));
  EXPECT_EQ(anchor_quick_access_position(AnchorEdge::Bottom, 1693, 1057, 300),
            (Position{1543, 757}));
  EXPECT_EQ(anchor_quick_access_position(AnchorEdge::Left, -20, 505, 301), (Position{3, 354.5}));
  EXPECT_EQ(anchor_quick_access_position(AnchorEdge::Right, 1897, 505, 300), (Position{1597, 355}));

  // The width is a fixed 300: x is at most 1920 - 300 - 6 = 1614, and y at most 1080 - 307 - 3 =
  // 770.
  EXPECT_EQ(clamp_quick_access_position({1800, 500}, 300, 1920, 1080), (Position{1614, 500}));
  EXPECT_EQ(clamp_quick_access_position({-40, -9}, 300, 1920, 1080), (Position{0, 0}));
  EXPECT_EQ(clamp_quick_access_position({700, 900}, 307, 1920, 1080), (Position{700, 770}));
  // Upper bounds win when the window does not fit.
  EXPECT_EQ(clamp_quick_access_position({50, 50}, 1200, 200, 1080), (Position{-106, -123}));

  EXPECT_EQ(anchor_request_position(AnchorEdge::Top, 10, 20), (Position{10, 21}));
  EXPECT_EQ(anchor_request_position(AnchorEdge::Bottom, 10, 500), (Position{10, 300}));
  EXPECT_EQ(anchor_request_position(AnchorEdge::Left, 10, 20), (Position{11, 20}));
  EXPECT_EQ(anchor_request_position(AnchorEdge::Right, 1000, 20), (Position{700, 20}));
}

TEST(QuickAccessGeometry, LastYIsSharedAcrossThreads) {
  LastQuickAccessY y;
  EXPECT_FALSE(y.get());
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i)
      y.set(i);
  });
  // The reader may run before the first set, so an empty value is allowed here. Only after the
  // join is 999 certain.
  for (int i = 0; i < 1000; ++i) {
    auto v = y.get();
    if (v) {
      EXPECT_GE(*v, 0);
    }
  }
  writer.join();
  EXPECT_EQ(y.get(), 999.0);
}

} // namespace
