// The real program in this process: its start-up with a given command line in a home of the
// test's own, the main loop driven by the test, and geometry read back from the X server.
#pragma once

#include "commands/dispatcher.h"
#include "desktop/application.h"
#include "program/command_table.h"
#include "program/startup.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

// Xlib's macros (None, Bool, Status) clash with names above, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace tsl::testing {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect &) const = default;
};

inline std::ostream &operator<<(std::ostream &o, const ScreenRect &g) {
  return o << g.width << "x" << g.height << "@(" << g.x << "," << g.y << ")";
}

inline bool wait_until(const std::function<bool()> &done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class GuiApp {
public:
  // `preferences`: the text of preferences.json before start, or empty for none.
  explicit GuiApp(std::vector<std::string> args, const std::string &preferences = "") {
    for (auto [name, sub] : {std::pair{"HOME", ""},
                             {"XDG_DATA_HOME", "data"},
                             {"XDG_CONFIG_HOME", "config"},
                             {"XDG_CACHE_HOME", "cache"}}) {
      auto dir = m_home.path() / sub;
      std::filesystem::create_directories(dir);
      setenv(name, dir.c_str(), 1);
    }
    if (!preferences.empty()) {
      std::filesystem::create_directories(data_dir());
      std::ofstream(data_dir() / "preferences.json") << preferences;
    }
    share_gui_data();
    setenv("GDK_BACKEND", "x11", 1);
    gtk_init(nullptr, nullptr);
    app = std::make_unique<desktop::Application>(program::make_builder(),
                                                 desktop::build_app_context(), std::move(args));
    auto started = app->start();
    EXPECT_TRUE(started.ok()) << started.error();
    dispatcher =
        std::make_unique<commands::Dispatcher>(*app, app->pool(), program::command_table());
  }
  ~GuiApp() {
    dispatcher.reset();
    app->finish();
  }

  std::filesystem::path data_dir() const { return m_home.path() / "data" / "Tessaline"; }

  // A command as a page would call it, answered on this thread's loop.
  std::shared_ptr<CapturedReply> call(const std::string &name, const std::string &args = "{}",
                                      const std::string &caller = "main") {
    auto reply = std::make_shared<CapturedReply>();
    commands::Call c{name, *json::parse(args, json::Mode::Arguments), caller,
                     std::make_shared<commands::Answer>(reply)};
    EXPECT_TRUE(dispatcher->invoke_handler(c)) << name;
    EXPECT_TRUE(wait_until([&] { return reply->answered(); })) << name;
    return reply;
  }

  desktop::DesktopWindow *window(const std::string &label) { return app->desktop_window(label); }

  static Display *x() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

  ::Window xid(const std::string &label) {
    auto *w = window(label);
    if (!w)
      return 0;
    GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(w->gtk_window()));
    return gdk ? GDK_WINDOW_XID(gdk) : 0;
  }

  bool mapped(const std::string &label) {
    ::Window id = xid(label);
    if (!id)
      return false;
    XWindowAttributes a;
    return XGetWindowAttributes(x(), id, &a) && a.map_state == IsViewable;
  }

  // Shown as far as the program knows and mapped as far as the X server knows.
  bool shown(const std::string &label) {
    auto *w = window(label);
    return w && gtk_widget_get_visible(GTK_WIDGET(w->gtk_window())) && mapped(label);
  }

  // Calls and answers between a page and the program pass one ordered channel: after a round
  // trip, the page's calls that followed the answers given before it have been handled.
  void round_trip(const std::string &label) { eval(label, "0"); }

  // The client window's place on the root window and its size, as the X server has them.
  ScreenRect geometry(const std::string &label) {
    ::Window id = xid(label);
    if (!id)
      return {};
    XSync(x(), False);
    ::Window root, child;
    int gx, gy;
    unsigned w, h, border, depth;
    XGetGeometry(x(), id, &root, &gx, &gy, &w, &h, &border, &depth);
    int rx = 0, ry = 0;
    XTranslateCoordinates(x(), id, root, 0, 0, &rx, &ry, &child);
    return {rx, ry, int(w), int(h)};
  }

  // Where the window's top-level (its frame, when the window manager has given it one) lies in
  // the root window's stacking order: higher is nearer the top. -1 when it is not there.
  int stacking_index(const std::string &label) {
    ::Window id = xid(label), root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XSync(x(), False);
    while (id && XQueryTree(x(), id, &root, &parent, &children, &count)) {
      if (children)
        XFree(children);
      if (parent == root)
        break;
      id = parent;
    }
    if (!id || !XQueryTree(x(), DefaultRootWindow(x()), &root, &parent, &children, &count))
      return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == id)
        index = int(i);
    if (children)
      XFree(children);
    return index;
  }

  // The bounding shape's rectangles, relative to the window.
  std::vector<ScreenRect> shape(const std::string &label) {
    std::vector<ScreenRect> out;
    int count = 0, ordering = 0;
    XRectangle *r = XShapeGetRectangles(x(), xid(label), ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
      out.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
    if (r)
      XFree(r);
    return out;
  }

  // Runs a script in a window's page and gives its result as JSON text.
  std::string eval(const std::string &label, const std::string &script) {
    struct Out {
      bool done = false;
      std::string json;
    };
    // An answer later than the wait still comes, and writes into what it was given.
    auto *out = new Out;
    webkit_web_view_evaluate_javascript(
        window(label)->web_view(), ("JSON.stringify(" + script + ")").c_str(), -1, nullptr, nullptr,
        nullptr,
        [](GObject *view, GAsyncResult *res, gpointer data) {
          auto *o = static_cast<Out *>(data);
          JSCValue *v =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
          if (v) {
            char *s = jsc_value_to_string(v);
            o->json = s ? s : "";
            g_free(s);
            g_object_unref(v);
          }
          o->done = true;
        },
        out);
    if (!wait_until([&] { return out->done; }))
      return ""; // the late answer keeps the leaked outcome
    std::string json = std::move(out->json);
    delete out;
    return json;
  }

  bool page_loaded(const std::string &label) {
    auto *w = window(label);
    return w && !webkit_web_view_is_loading(w->web_view()) &&
           eval(label, "document.readyState") == "\"complete\"";
  }

  // What a page that did not do its part had got to: its load, the bridge, the mounted app.
  std::string page_state(const std::string &label) {
    auto *w = window(label);
    if (!w)
      return "no window";
    return std::string(webkit_web_view_is_loading(w->web_view()) ? "loading " : "loaded ") +
           eval(label, "[document.readyState, 'bridge ' + !!window.__TESSALINE__,"
                       " 'message handler ' + !!window.webkit?.messageHandlers?.tessaline,"
                       " 'app ' + !!document.querySelector('#app')?.children.length]");
  }

  std::unique_ptr<desktop::Application> app;
  std::unique_ptr<commands::Dispatcher> dispatcher;

private:
  TempDir m_home;
};

} // namespace tsl::testing
