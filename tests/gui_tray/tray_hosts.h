// The desktop's tray hosts as the tests meet them: a host program of the system run with the
// test's display and private session bus, the program's XEmbed icon found among its own windows,
// the screen's pixels and real clicks through XTest.
#pragma once

#include "gui_app.h"
#include "support/status_notifier_watcher.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtk/gtkx.h>

#include <X11/extensions/XTest.h>

namespace tsl::testing {

// One of the system tools the test world links in by name.
inline std::string system_tool(const std::string &name) {
  auto path = test_world().tools / name;
  if (access(path.c_str(), X_OK) != 0)
    ADD_FAILURE() << name << " is not installed (tools/debian-packages.txt lists it)";
  return path;
}

// A host started for the test and ended with it, in the test's world: its home and folders
// are its own; it sees the test's display and session bus and nothing of the program's.
class HostProcess {
public:
  explicit HostProcess(std::vector<std::string> argv) {
    std::vector<std::string> env = {
        "HOME=" + m_home.path().string(), "XDG_CONFIG_HOME=" + (m_home.path() / "config").string(),
        "XDG_DATA_HOME=" + (m_home.path() / "data").string(),
        "XDG_CACHE_HOME=" + (m_home.path() / "cache").string(), "NO_AT_BRIDGE=1"};
    for (const char *name : {"PATH", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "GSETTINGS_BACKEND",
                             "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
      if (const char *value = std::getenv(name))
        env.push_back(std::string(name) + "=" + value);
    std::vector<char *> args, envp;
    for (auto &a : argv)
      args.push_back(a.data());
    args.push_back(nullptr);
    for (auto &e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    GError *error = nullptr;
    GPid pid = 0;
    // Its output goes to the test's log, where a host's complaint helps a failure's reader.
    if (!g_spawn_async(nullptr, args.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                       nullptr, &pid, &error)) {
      ADD_FAILURE() << argv[0] << ": " << error->message;
      g_error_free(error);
      return;
    }
    m_pid = pid;
  }
  ~HostProcess() { stop(); }
  HostProcess(const HostProcess &) = delete;
  HostProcess &operator=(const HostProcess &) = delete;

  pid_t pid() const { return m_pid; }

  // Whether it has ended (and been reaped) by itself.
  bool ended() {
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
      m_pid = 0;
    return m_pid == 0;
  }

  void stop() {
    if (m_pid <= 0)
      return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = 0;
  }

private:
  TempDir m_home;
  pid_t m_pid = 0;
};

// The StatusNotifierItem host bar: along the top of the screen, icons from its left end.
inline std::vector<std::string> sni_host_argv() {
  return {
      system_tool("gtk-sni-tray-standalone"), "--watcher", "--top", "--beginning", "--size", "32"};
}
// Whether the watcher on the session bus has a host registered with it.
inline bool watcher_has_host() {
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus)
    return false;
  GVariant *r = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (!r)
    return false;
  GVariant *value = nullptr;
  g_variant_get(r, "(v)", &value);
  bool registered =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(r);
  return registered;
}

// The StatusNotifierItem host, up with its watcher. It starts its watcher and registers with it
// at once, and ends when it is too quick for its own watcher's object ("UnknownObject"); it is
// started again then.
inline std::unique_ptr<HostProcess> start_sni_host() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto host = std::make_unique<HostProcess>(sni_host_argv());
    if (wait_until([&] { return watcher_has_host() || host->ended(); }) && !host->ended())
      return host;
  }
  ADD_FAILURE() << "the StatusNotifierItem host does not start";
  return std::make_unique<HostProcess>(sni_host_argv());
}

// Where that bar shows the first icon.
inline const ScreenRect sni_host_first_icon{0, 0, 32, 32};

// The XEmbed system tray: along the bottom of the screen, icons from its left end.
inline std::vector<std::string> xembed_tray_argv() {
  std::vector<std::string> argv = {system_tool("trayer")};
  for (auto [option, value] : {std::pair{"--edge", "bottom"},
                               {"--align", "left"},
                               {"--widthtype", "request"},
                               {"--height", "32"},
                               {"--SetDockType", "true"},
                               {"--expand", "false"}}) {
    argv.push_back(option);
    argv.push_back(value);
  }
  return argv;
}

// The program's XEmbed tray icon: GTK's plug window of the status icon, when there is one.
inline GtkWidget *xembed_icon() {
  GtkWidget *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l; l = l->next)
    if (g_str_equal(G_OBJECT_TYPE_NAME(l->data), "GtkTrayIcon") &&
        gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

// The icon's place on the screen while a tray has embedded it.
inline std::optional<ScreenRect> embedded_xembed_icon() {
  GtkWidget *icon = xembed_icon();
  if (!icon || !gtk_plug_get_embedded(GTK_PLUG(icon)) || !gtk_widget_get_mapped(icon))
    return std::nullopt;
  Display *d = GuiApp::x();
  ::Window id = GDK_WINDOW_XID(gtk_widget_get_window(icon));
  XSync(d, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, id, &a) || a.map_state != IsViewable)
    return std::nullopt;
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return ScreenRect{x, y, a.width, a.height};
}

// How many pixels of the rectangle on the screen show the icon's light blue square.
inline int icon_blue_pixels(const ScreenRect &r) {
  GdkPixbuf *shot =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
  if (!shot)
    return 0;
  int count = 0;
  const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar *pixels = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const guchar *p = pixels + y * stride + x * channels;
      count += std::abs(p[0] - 56) < 24 && std::abs(p[1] - 189) < 24 && std::abs(p[2] - 248) < 24;
    }
  g_object_unref(shot);
  return count;
}

// A real press and release of a pointer button at (x, y) inside the rectangle.
inline void click_at(const ScreenRect &r, int x, int y, unsigned button) {
  Display *d = GuiApp::x();
  XTestFakeMotionEvent(d, -1, r.x + x, r.y + y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XFlush(d);
}

// A host's call of one of the item's click methods, at (x, y).
inline void call_item(Watcher &watcher, const std::string &item, const char *method, int x, int y) {
  as_host([&] {
    GError *error = nullptr;
    GVariant *r = watcher.call(item, "org.kde.StatusNotifierItem", method,
                               g_variant_new("(ii)", x, y), &error);
    EXPECT_TRUE(r) << (error ? error->message : "");
    if (r)
      g_variant_unref(r);
    if (error)
      g_error_free(error);
  });
}

} // namespace tsl::testing
