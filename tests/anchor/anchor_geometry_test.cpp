/*
 * Checks the pure arithmetic behind the anchor bar: where its window goes, how large it is, which
 * part of it is the bar, and how fractions become integers. No window or monitor is needed, as
 * sizes are passed in as numbers. Positions keep their fractions, and rounding toward zero is
 * tested on its own at the end.
 */
#include "anchor/anchor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tsl::anchor;

namespace {

TEST(ComputeAnchorPosition, EdgesExamplesAndBounds) {
  struct Case {
    const char *what;
    double p;
    AnchorEdge edge;
    uint32_t W, H;
    double w, h;
    Position expected;
  };
  // Along the edge the window is centred on p times the edge length, then kept on the monitor: 0.9
  // * 1920 - 35.5 = 1692.5 for a width of 71. If it is longer than the edge, the upper limit wins
  // over 0, so a width of 2000 gives 1920 - 2000 = -80 for any p. Across the edge it sticks out by
  // 20: a height of 1200 at the bottom gives 1080 - 1200 + 20 = -100.
  const Case cases[] = {
      {"top default", 0.9, AnchorEdge::Top, 1920, 1080, 70, 43, {1693, -20}},
      {"bottom default", 0.9, AnchorEdge::Bottom, 1920, 1080, 70, 43, {1693, 1057}},
      {"left default", 0.9, AnchorEdge::Left, 1920, 1080, 43, 70, {-20, 937}},
      {"right default", 0.9, AnchorEdge::Right, 1920, 1080, 43, 70, {1897, 937}},
      {"left middle", 0.5, AnchorEdge::Left, 1920, 1080, 43, 70, {-20, 505}},
      {"position 0", 0, AnchorEdge::Top, 1920, 1080, 70, 43, {0, -20}},
      {"position 1", 1, AnchorEdge::Top, 1920, 1080, 70, 43, {1850, -20}},
      {"below 0", -0.3, AnchorEdge::Top, 1920, 1080, 70, 43, {0, -20}},
      {"above 1", 5, AnchorEdge::Top, 1920, 1080, 70, 43, {1850, -20}},
      {"above 1 right", 5, AnchorEdge::Right, 1920, 1080, 43, 70, {1897, 1010}},
      {"longer than edge", 0.3, AnchorEdge::Top, 1920, 1080, 2000, 43, {-80, -20}},
      {"longer than edge at 0", 0, AnchorEdge::Top, 1920, 1080, 2000, 43, {-80, -20}},
      {"fraction kept", 0.9, AnchorEdge::Top, 1920, 1080, 71, 43, {1692.5, -20}},
      {"bottom taller than monitor", 0.5, AnchorEdge::Bottom, 1920, 1080, 70, 1200, {925, -100}},
      {"left longer than edge", 0.5, AnchorEdge::Left, 1920, 1080, 43, 1100, {-20, -20}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(compute_anchor_position(c.p, c.edge, c.W, c.H, c.w, c.h), c.expected) << c.what;
}

TEST(AnchorWindow, SizeAndBarRectangleByEdge) {
  struct Case {
    AnchorEdge edge;
    double width, height;
    Extent size;
    PixelRect bar;
  };
  // The window size keeps fractions while the bar is cut to whole pixels: 31.9 by 2.5 gives a
  // window of 71.9 by 42.5 and a bar of 31 by 2. A NaN length stays NaN in the size but becomes 0
  // in the bar.
  const Case cases[] = {
      {AnchorEdge::Top, 30, 3, {70, 43}, {20, 20, 30, 3}},
      {AnchorEdge::Bottom, 30, 3, {70, 43}, {20, 20, 30, 3}},
      {AnchorEdge::Left, 30, 3, {43, 70}, {20, 20, 3, 30}},
      {AnchorEdge::Right, 30, 3, {43, 70}, {20, 20, 3, 30}},
      {AnchorEdge::Top, 31.9, 2.5, {71.9, 42.5}, {20, 20, 31, 2}},
      {AnchorEdge::Top, std::nan(""), 3, {std::nan(""), 43}, {20, 20, 0, 3}},
  };
  for (const auto &c : cases) {
    AnchorGeometry g{0.9, c.width, c.height, c.edge};
    Extent size = anchor_window_size(g);
    // NaN is not equal to itself, so that row cannot go through EXPECT_EQ.
    if (std::isnan(c.size.width))
      EXPECT_TRUE(std::isnan(size.width));
    else
      EXPECT_EQ(size, c.size);
    EXPECT_EQ(anchor_shape_rect(g), c.bar);
  }
}

// A plain C++ cast is undefined for NaN and for values out of range, so these results have to come
// from explicit handling: NaN gives 0, and the rest stop at the nearest limit.
TEST(Truncation, TowardZeroSaturatingNanZero) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(truncate_to_i32(12.7), 12);
  EXPECT_EQ(truncate_to_i32(-12.7), -12);
  EXPECT_EQ(truncate_to_i32(std::nan("")), 0);
  EXPECT_EQ(truncate_to_i32(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(truncate_to_i32(-inf), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncate_to_u32(307.9), 307u);
  EXPECT_EQ(truncate_to_u32(-5), 0u);
  EXPECT_EQ(truncate_to_u32(std::nan("")), 0u);
  EXPECT_EQ(truncate_to_u32(1e12), std::numeric_limits<uint32_t>::max());
}

} // namespace
