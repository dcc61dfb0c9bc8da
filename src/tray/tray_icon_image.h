// The tray icon's picture, built into the program: 32 x 32 pixels, 4 bytes a pixel in the order
// red, green, blue, alpha (not premultiplied), rows top to bottom.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tsl::tray {

inline constexpr int tray_icon_size = 32;
using TrayIconPixels = std::array<uint8_t, tray_icon_size * tray_icon_size * 4>;

extern const TrayIconPixels TRAY_ICON_RGBA;

// The same pixels as ARGB32 in network byte order, as StatusNotifierItem hosts read them.
TrayIconPixels tray_icon_argb(const TrayIconPixels &rgba);

} // namespace tsl::tray
