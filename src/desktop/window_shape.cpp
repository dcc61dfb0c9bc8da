// The anchor bar's clip: the X11 bounding shape, which limits both drawing and input.
#include "desktop/desktop_window.h"

#include <algorithm>

namespace tsl::desktop {

Result<void> DesktopWindow::set_shape(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!m_alive)
    return fail("the window is closed");
  const int s = std::max(scale(), 1);
  cairo_rectangle_int_t rect{x / s, y / s, std::max(width, 0) / s, std::max(height, 0) / s};
  cairo_region_t *region = cairo_region_create_rectangle(&rect);
  gtk_widget_shape_combine_region(GTK_WIDGET(m_window), region);
  gtk_widget_input_shape_combine_region(GTK_WIDGET(m_window), region);
  cairo_region_destroy(region);
  return {};
}

} // namespace tsl::desktop
