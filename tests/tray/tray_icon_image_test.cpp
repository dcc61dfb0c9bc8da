/*
 * Checks the built-in 32 by 32 tray image by sampling single pixels through one helper, and the
 * reordering of RGBA bytes to ARGB on a buffer with four known values.
 */
#include "tray/tray_icon_image.h"

#include <gtest/gtest.h>

using namespace tsl::tray;

namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel at(const TrayIconPixels &p, int x, int y) {
  // Rows follow one another, four bytes a pixel: (1, 0) starts at byte 4, (0, 1) at 128. Nothing
  // checks the range, so x and y must be 0 to 31.
  const uint8_t *q = &p[(y * tray_icon_size + x) * 4];
  return {q[0], q[1], q[2], q[3]};
}

TEST(TrayIconImage, NavyGroundRoundedCornersAndTwoSquaresMeetingAtTheCentre) {
  const auto &img = TRAY_ICON_RGBA;
  EXPECT_EQ(img.size(), 4096u);
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
    EXPECT_EQ(at(img, x, y).a, 0);
  EXPECT_EQ(at(img, 1, 0).a, 128);
  const Pixel ground = at(img, 3, 20);
  EXPECT_EQ(ground.a, 255);
  EXPECT_LT(ground.r + ground.g + ground.b, 100); // very dark
  const Pixel slate = at(img, 10, 10), sky = at(img, 20, 20);
  EXPECT_GT(sky.b, 200);                 // bright sky blue
  EXPECT_LT(slate.b, sky.b);             // the dim one is upper left
  EXPECT_EQ(at(img, 15, 14).b, slate.b); // the squares meet at the centre...
  EXPECT_EQ(at(img, 16, 17).b, sky.b);
  // Column 5 is still ground and so is column 26 = 32 - 6, which leaves columns 6 to 25 for the
  // squares.
  EXPECT_EQ(at(img, 5, 10).b, ground.b); // ...each inset 6 pixels
  EXPECT_EQ(at(img, 26, 20).b, ground.b);
  EXPECT_NE(at(img, 6, 6).b, slate.b); // softened corner
}

TEST(TrayIconImage, ArgbInNetworkOrder) {
  TrayIconPixels rgba{};
  rgba[0] = 1, rgba[1] = 2, rgba[2] = 3, rgba[3] = 4;
  auto argb = tray_icon_argb(rgba);
  EXPECT_EQ((std::array<int, 4>{argb[0], argb[1], argb[2], argb[3]}),
            (std::array<int, 4>{4, 1, 2, 3}));
}

} // namespace
