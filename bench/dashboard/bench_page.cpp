#include "bench_page.h"

#include "measure.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace bench {

namespace {

Display *x_display() {
  static Display *d = XOpenDisplay(nullptr);
  return d;
}

// The X server has the events; GTK reads them and hands them on.
void deliver() {
  XSync(x_display(), False);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text)
    out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

} // namespace

std::string Page::js(const std::string &body) const { return run_js(m_view, body); }

bool Page::wait_for(const std::string &expression, int limit_ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (js("return String(Boolean(" + expression + "));") == "true")
      return true;
    run_for(20);
  }
  return false;
}

Point Page::root(double page_x, double page_y) const {
  int ox = 0, oy = 0, vx = 0, vy = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(m_window)), &ox, &oy);
  gtk_widget_translate_coordinates(GTK_WIDGET(m_view), GTK_WIDGET(m_window), 0, 0, &vx, &vy);
  return {ox + vx + int(std::floor(page_x)), oy + vy + int(std::floor(page_y))};
}

Point Page::centre(const std::string &selector) const {
  std::string r = js("const e = document.querySelector(" + quoted(selector) +
                     "); if (!e) return ''; const r = e.getBoundingClientRect(); "
                     "return (r.x + r.width / 2) + ' ' + (r.y + r.height / 2);");
  double x = 0, y = 0;
  if (std::sscanf(r.c_str(), "%lf %lf", &x, &y) != 2)
    std::fprintf(stderr, "no element %s\n", selector.c_str());
  return root(x, y);
}

Point Page::canvas(int x, int y) const {
  std::string r = js("const r = document.querySelector('.dashboard-container')"
                     ".getBoundingClientRect(); return r.x + ' ' + r.y;");
  double cx = 0, cy = 0;
  std::sscanf(r.c_str(), "%lf %lf", &cx, &cy);
  return root(cx + x, cy + y);
}

void run_until(std::chrono::steady_clock::time_point when) {
  while (std::chrono::steady_clock::now() < when)
    g_main_context_iteration(nullptr, FALSE) ? void() : g_usleep(200);
}

void run_for(int ms) {
  run_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void x_move(Point p) {
  XTestFakeMotionEvent(x_display(), -1, p.x, p.y, CurrentTime);
  deliver();
}

void x_button(unsigned button, bool down) {
  XTestFakeButtonEvent(x_display(), button, down, CurrentTime);
  deliver();
}

void x_click(Point p, unsigned button) {
  x_move(p);
  x_button(button, true);
  x_button(button, false);
}

void x_key(const char *keysym, bool down) {
  KeyCode code = XKeysymToKeycode(x_display(), XStringToKeysym(keysym));
  XTestFakeKeyEvent(x_display(), code, down, CurrentTime);
  deliver();
}

void x_paced_drag(Point from, Point to, int steps, std::chrono::milliseconds interval) {
  x_move(from);
  x_button(1, true);
  auto next = std::chrono::steady_clock::now();
  for (int step = 1; step <= steps; ++step) {
    next += interval;
    run_until(next);
    x_move({from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps});
  }
  run_for(int(interval.count()));
  x_button(1, false);
}

void start_frames(const Page &page) {
  page.js(R"(
    window.__frames = [];
    window.__recording = true;
    const tick = (t) => {
      if (!window.__recording) return;
      window.__frames.push(t);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return "ok";)");
}

std::vector<double> stop_frames(const Page &page) {
  std::string text = page.js(R"(
    window.__recording = false;
    const f = window.__frames;
    return f.slice(1).map((t, i) => t - f[i]).join(" ");)");
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;)
    out.push_back(v);
  return out;
}

Summary summarize(std::vector<double> values) {
  Summary s;
  s.frames = values.size();
  if (values.empty())
    return s;
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    return values[std::min(values.size() - 1, size_t(q * values.size()))];
  };
  s.median = values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
  s.p95 = at(0.95);
  s.max = values.back();
  return s;
}

std::string describe(const Summary &s) {
  char line[160];
  std::snprintf(line, sizeof line, "median %5.1f ms  p95 %5.1f ms  max %6.1f ms  (%zu frames)",
                s.median, s.p95, s.max, s.frames);
  return line;
}

} // namespace bench
