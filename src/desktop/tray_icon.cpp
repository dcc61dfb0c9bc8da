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

// Hosts that never call ContextMenu offer only the middle button besides the left one, so the
// item's secondary activation toggles the quick-access window as a right release does.
TrayEvent::Button button_of(tray::TrayClick::Button b) {
  return b == tray::TrayClick::Button::Left ? TrayEvent::Button::Left : TrayEvent::Button::Right;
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

GtkStatusIcon *new_xembed_icon(Application &app) {
  auto *pixels = static_cast<guchar *>(std::malloc(tray::TRAY_ICON_RGBA.size()));
  if (!pixels)
    fatal("out of memory for the tray icon");
  std::memcpy(pixels, tray::TRAY_ICON_RGBA.data(), tray::TRAY_ICON_RGBA.size());
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_data(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, tray::tray_icon_size, tray::tray_icon_size,
      tray::tray_icon_size * 4, [](guchar *p, gpointer) { std::free(p); }, nullptr);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkStatusIcon *icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  gtk_status_icon_set_has_tooltip(icon, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(pixbuf);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(status_icon_released), &app);
  return icon;
}

// The item and the XEmbed icon that stands in for it while no watcher holds it: one icon at a
// time, and one whenever some host runs.
class TrayIcon {
public:
  explicit TrayIcon(Application &app) : m_app(app) {}
  ~TrayIcon() {
    m_item.reset();
    show_xembed(false);
  }
  TrayIcon(const TrayIcon &) = delete;
  TrayIcon &operator=(const TrayIcon &) = delete;

  void set_item(std::unique_ptr<tray::StatusNotifierItem> item) { m_item = std::move(item); }

  // Whether some tray shows the icon now: a watcher holds the item, or a tray embedded the
  // XEmbed icon.
  bool shown() const {
    if (m_item && m_item->registered())
      return true;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return m_xembed && gtk_status_icon_is_embedded(m_xembed);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  // The XEmbed icon is made anew each time: gone, it leaves no empty place in a tray.
  void show_xembed(bool show) {
    if (show && !m_xembed)
      m_xembed = new_xembed_icon(m_app);
    if (!show && m_xembed) {
      g_object_unref(m_xembed);
      m_xembed = nullptr;
    }
  }

private:
  Application &m_app;
  std::unique_ptr<tray::StatusNotifierItem> m_item;
  GtkStatusIcon *m_xembed = nullptr;
};

} // namespace

Result<void> create_tray_icon(Application &app) {
  auto icon = std::make_shared<TrayIcon>(app);
  TrayIcon *raw = icon.get();
  auto item = tray::StatusNotifierItem::create(
      tray::TRAY_ICON_RGBA,
      [&app](const tray::TrayClick &c) {
        quick_access::on_tray_icon_event(
            app, {TrayEvent::Kind::Click, button_of(c.button), true, double(c.x), double(c.y)});
      },
      [raw](bool registered) { raw->show_xembed(!registered); });
  if (item)
    raw->set_item(std::move(item).value());
  else
    // Without a session bus the XEmbed protocol may still find a tray.
    raw->show_xembed(true);
  app.set_tray_icon_query([weak = std::weak_ptr<TrayIcon>(icon)] {
    auto kept = weak.lock();
    return kept && kept->shown();
  });
  app.keep_until_finish(std::move(icon));
  return {};
}

} // namespace tsl::desktop
