/*
 * Runs the real program inside the test process and looks at it from two sides: through scripts in
 * its web views and through a separate connection to the X server. The application and the tests
 * share one thread and the default main loop, so anything that waits goes through poll, which
 * keeps events moving between checks. Script calls start an asynchronous request and poll for its
 * callback, and page commands are built on top of them. Window queries read attributes and
 * properties from the server itself, not from what GTK believes.
 */
#include "gui/gui_support.h"

#include "program/startup.h"
#include "support/test_world.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <thread>

namespace tsl::gui {

using XWin = ::Window;

namespace {

// One connection, opened on first use and kept for the whole process, apart from the one GDK
// holds.
Display *x_display() {
  static Display *d = XOpenDisplay(nullptr);
  return d;
}

// Gives 0 while the widget has no GDK window yet; x_geometry takes that as a window with nothing
// to report.
XWin x_id(desktop::DesktopWindow &w) {
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

// The length counts 32-bit units, so the default reads at most 64 values. A property that is not
// set gives an empty list.
std::vector<long> cardinal_property(XWin w, const char *name, long length = 64) {
  std::vector<long> out;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(x_display(), w, XInternAtom(x_display(), name, False), 0, length, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; i < count; ++i)
      out.push_back(reinterpret_cast<long *>(data)[i]);
    XFree(data);
  }
  return out;
}

} // namespace

PrivateHome::PrivateHome() {
  const std::pair<const char *, std::filesystem::path> vars[] = {
      {"HOME", path() / "home"},
      {"XDG_DATA_HOME", path() / "data"},
      {"XDG_CONFIG_HOME", path() / "config"},
      {"XDG_CACHE_HOME", path() / "cache"},
  };
  for (const auto &[name, value] : vars) {
    const char *old = std::getenv(name);
    // An unset variable is kept as nullopt, distinct from an empty one, so the destructor can
    // unset it again.
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
  }
}

PrivateHome::~PrivateHome() {
  for (const auto &[name, value] : m_saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// The predicate is asked at least once, even with a zero limit, and once more after a sleep that
// overruns it. It may itself call run_js, which polls in turn, so one slow answer can stretch the
// wait past the limit.
bool poll(const std::function<bool()> &pred, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Handles whatever is ready without blocking, so the predicate sees the effects of events
    // already queued.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (pred())
      return true;
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(5ms);
  }
}

void settle(std::chrono::milliseconds time) {
  poll([] { return false; }, time);
}

std::unique_ptr<desktop::Application> start_app(std::vector<std::string> args) {
  testing::share_gui_data();
  auto app = std::make_unique<desktop::Application>(program::make_builder(),
                                                    desktop::build_app_context(), std::move(args));
  // A failed start marks the test as failed but still returns the object, so callers check for
  // their window themselves.
  auto started = app->start();
  if (!started)
    ADD_FAILURE() << started.error();
  return app;
}

std::optional<std::string> run_js(desktop::DesktopWindow &window, const std::string &body) {
  return run_js(window.web_view(), body);
}

std::optional<std::string> run_js(WebKitWebView *view, const std::string &body) {
  struct Outcome {
    bool done = false;
    std::optional<std::string> text;
  };
  // On the heap, because after a timeout the callback can still fire and write here when this call
  // has long returned.
  auto *outcome = new Outcome;
  // JSON.stringify of undefined is no string, so it is turned into null first: a body without a
  // return gives "null", and "return 1 + 1;" gives "2".
  std::string wrapped = "const __r = await (async () => {" + body +
                        "})(); return JSON.stringify(__r === undefined ? null : __r);";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject *view, GAsyncResult *result, gpointer data) {
        auto *o = static_cast<Outcome *>(data);
        GError *error = nullptr;
        JSCValue *value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) {
          if (jsc_value_is_string(value)) {
            char *s = jsc_value_to_string(value);
            o->text = s;
            g_free(s);
          }
          g_object_unref(value);
        }
        g_clear_error(&error);
        // Set on failure too, so a script that throws ends the wait at once with no text.
        o->done = true;
      },
      outcome);
  bool finished = poll([&] { return outcome->done; }, 30s);
  if (!finished)
    return std::nullopt; // the outcome is left to the late callback
  auto text = outcome->text;
  delete outcome;
  return text;
}

bool wait_for_page(desktop::DesktopWindow &window) {
  return poll(
      [&] {
        if (webkit_web_view_is_loading(window.web_view()))
          return false;
        auto r = run_js(window, "return typeof window.__TESSALINE__ === 'object' && "
                                "document.readyState === 'complete';");
        return r && *r == "true";
      },
      30s);
}

// The arguments are pasted in as script, so they must be a valid expression. The answer is encoded
// twice: a command resolving to 5 arrives as {"ok":true,"v":"5"} and yields the value "5".
Invoked invoke(desktop::DesktopWindow &window, const std::string &cmd,
               const std::string &args_json) {
  auto r =
      run_js(window, "try { const v = await window.__TESSALINE__.invoke(" + json::quote(cmd) +
                         ", " + args_json +
                         "); return { ok: true, v: JSON.stringify(v) }; } catch (e) { return { ok: "
                         "false, v: typeof e === 'string' ? e : 'not a string: ' + String(e) }; }");
  if (!r)
    return {false, "<no answer>"};
  auto parsed = json::parse(*r, json::Mode::Arguments);
  if (!parsed || !parsed->find("ok") || !parsed->find("v"))
    return {false, "<bad answer " + *r + ">"};
  return {parsed->find("ok")->as_bool(), parsed->find("v")->as_string()};
}

std::vector<uint32_t> x_icon(desktop::DesktopWindow &window) {
  XSync(x_display(), False);
  std::vector<uint32_t> out;
  // Xlib hands 32-bit items as longs, sign-extended.
  for (long value : cardinal_property(x_id(window), "_NET_WM_ICON", 1 << 20))
    out.push_back(static_cast<uint32_t>(value));
  return out;
}

bool XGeometry::has_state(const std::string &atom) const {
  for (const auto &s : net_wm_state)
    if (s == atom)
      return true;
  return false;
}

XGeometry x_geometry(desktop::DesktopWindow &window) {
  XGeometry g;
  XWin w = x_id(window);
  if (!w)
    return g;
  Display *d = x_display();
  XSync(d, False);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, w, &attrs))
    return g;
  g.viewable = attrs.map_state == IsViewable;
  g.width = unsigned(attrs.width);
  g.height = unsigned(attrs.height);
  XWin child;
  // The attributes give a position relative to the parent, which may be the window manager's
  // frame, so the client's corner is translated to root coordinates instead.
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
  auto extents = cardinal_property(w, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) {
    g.frame_known = true;
    g.frame_left = int(extents[0]), g.frame_right = int(extents[1]);
    g.frame_top = int(extents[2]), g.frame_bottom = int(extents[3]);
  }
  for (long atom : cardinal_property(w, "_NET_WM_STATE")) {
    char *name = XGetAtomName(d, Atom(atom));
    if (name) {
      g.net_wm_state.push_back(name);
      XFree(name);
    }
  }
  return g;
}

bool is_active(desktop::DesktopWindow &window) {
  auto active = cardinal_property(DefaultRootWindow(x_display()), "_NET_ACTIVE_WINDOW");
  return !active.empty() && XWin(active[0]) == x_id(window);
}

void x_request_close(desktop::DesktopWindow &window) {
  Display *d = x_display();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x_id(window);
  e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2; // from a pager
  // Sent to the root window with these masks so that the window manager receives it. Nothing waits
  // for the close, so callers must poll for its effect.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

} // namespace tsl::gui
