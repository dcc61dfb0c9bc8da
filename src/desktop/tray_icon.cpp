#include "desktop/tray_icon.h"

#include "quick_access/tray_events.h"
#include "tray/status_notifier_item.h"
#include "tray/tray_icon_image.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tsl::desktop {

namespace {

using quick_access::TrayEvent;

// Held here from the build until the process ends, never destroyed: the bus and the loop may be
// gone by the time static objects are.
std::unique_ptr<tray::StatusNotifierItem> &status_notifier_item() {
  static auto *item = new std::unique_ptr<tray::StatusNotifierItem>;
  return *item;
}

TrayEvent::Button button_of(tray::TrayClick::Button b) {
  switch (b) {
  case tray::TrayClick::Button::Left:
    return TrayEvent::Button::Left;
  case tray::TrayClick::Button::Right:
    return TrayEvent::Button::Right;
  case tray::TrayClick::Button::Middle:
    break;
  }
  return TrayEvent::Button::Middle;
}

gboolean status_icon_released(GtkStatusIcon *icon, GdkEventButton *event, gpointer data) {
  auto *app = static_cast<Application *>(data);
  if (event->type != GDK_BUTTON_RELEASE)
    return FALSE;
  TrayEvent::Button button = event->button == 1   ? TrayEvent::Button::Left
                             : event->button == 3 ? TrayEvent::Button::Right
                                                  : TrayEvent::Button::Middle;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GdkScreen *screen = gtk_status_icon_get_screen(icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // The root coordinates are logical; the handler works in physical pixels.
  int scale = 1;
  if (GdkMonitor *m = gdk_display_get_monitor_at_point(gdk_screen_get_display(screen),
                                                       int(event->x_root), int(event->y_root)))
    scale = gdk_monitor_get_scale_factor(m);
  quick_access::on_tray_icon_event(
      *app, {TrayEvent::Kind::Click, button, true, event->x_root * scale, event->y_root * scale});
  return TRUE;
}

GtkStatusIcon *create_xembed_icon(Application &app) {
  auto *pixels = static_cast<guchar *>(std::malloc(tray::TRAY_ICON_RGBA.size()));
  if (!pixels)
    fatal("out of memory for the tray icon");
  std::memcpy(pixels, tray::TRAY_ICON_RGBA.data(), tray::TRAY_ICON_RGBA.size());
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_data(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, tray::tray_icon_size, tray::tray_icon_size,
      tray::tray_icon_size * 4, [](guchar *p, gpointer) { std::free(p); }, nullptr);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // Never released: the icon stays until the process ends.
  GtkStatusIcon *icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  gtk_status_icon_set_has_tooltip(icon, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(pixbuf);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(status_icon_released), &app);
  return icon;
}

} // namespace

Result<void> create_tray_icon(Application &app) {
  auto item =
      tray::StatusNotifierItem::create(tray::TRAY_ICON_RGBA, [&app](const tray::TrayClick &c) {
        quick_access::on_tray_icon_event(
            app, {TrayEvent::Kind::Click, button_of(c.button), true, double(c.x), double(c.y)});
      });
  if (item) {
    status_notifier_item() = std::move(item).value();
    // The watcher took the item, so its host shows it.
    app.set_tray_icon_query([] { return true; });
    return {};
  }
  // Without a watcher the XEmbed protocol may still find a tray; without either the program
  // runs on with no icon.
  GtkStatusIcon *icon = create_xembed_icon(app);
  app.set_tray_icon_query([icon] {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return bool(gtk_status_icon_is_embedded(icon));
    G_GNUC_END_IGNORE_DEPRECATIONS
  });
  return {};
}

} // namespace tsl::desktop
