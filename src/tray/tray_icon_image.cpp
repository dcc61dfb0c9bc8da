#include "tray/tray_icon_image.h"

namespace tsl::tray {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb navy{11, 18, 32};
constexpr Rgb slate{91, 107, 128};
constexpr Rgb sky{56, 189, 248};

constexpr Rgb mix(Rgb a, Rgb b) {
  return {uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2)};
}

// How far (in pixels along both axes) a pixel lies inside the nearest corner of a square that
// starts at `start` and is `size` long: 0 is the corner pixel itself.
constexpr int corner_depth(int x, int y, int start, int size) {
  int dx = x - start < start + size - 1 - x ? x - start : start + size - 1 - x;
  int dy = y - start < start + size - 1 - y ? y - start : start + size - 1 - y;
  return dx + dy;
}

constexpr bool inside(int x, int y, int start, int size) {
  return x >= start && x < start + size && y >= start && y < start + size;
}

constexpr TrayIconPixels draw() {
  TrayIconPixels out{};
  for (int y = 0; y < tray_icon_size; ++y)
    for (int x = 0; x < tray_icon_size; ++x) {
      Rgb c = navy;
      // Curved outer corners: the corner pixel is clear, its neighbours half clear.
      int depth = corner_depth(x, y, 0, tray_icon_size);
      uint8_t alpha = depth == 0 ? 0 : (depth == 1 ? 128 : (depth == 2 ? 224 : 255));
      for (auto [start, colour] : {std::pair{6, slate}, std::pair{16, sky}}) {
        if (!inside(x, y, start, 10))
          continue;
        // Softened inner corners: blended with the navy ground.
        c = corner_depth(x, y, start, 10) == 0 ? mix(colour, navy) : colour;
      }
      auto *p = &out[(y * tray_icon_size + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = alpha;
    }
  return out;
}

} // namespace

const TrayIconPixels TRAY_ICON_RGBA = draw();

TrayIconPixels tray_icon_argb(const TrayIconPixels &rgba) {
  TrayIconPixels out{};
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    out[i] = rgba[i + 3];
    out[i + 1] = rgba[i];
    out[i + 2] = rgba[i + 1];
    out[i + 3] = rgba[i + 2];
  }
  return out;
}

} // namespace tsl::tray
