/*
 * Sends synthetic pointer and key events to a web view through the X server and measures how its
 * page keeps up. Each input call runs the GTK main loop in the calling thread, so the program goes
 * on living between steps. Page turns places in the page into root window points by asking the
 * page itself through JavaScript. The measurements live in the page, in window.__frames:
 * start_frames sets them up, the input runs, stop_frames reads them back, and summarize reduces
 * the lists to a few figures for the describe functions.
 */
#include "bench_page.h"

#include "measure.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

Display *x_display() {
  // A connection of its own beside GTK's, opened at the first use and kept until the process ends.
  static Display *d = XOpenDisplay(nullptr);
  return d;
}

// The X server has the events; GTK reads them and hands them on.
void deliver() {
  // XSync flushes the request and waits until the server has processed it; otherwise the fake
  // event could still sit in the output buffer while the loop below finds nothing to read.
  XSync(x_display(), False);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Makes a JavaScript string literal, so that a selector with quotes of its own, such as
// [data-widget-id="w205"], does not end the literal early.
std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text)
    out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

} // namespace

std::string Page::js(const std::string &body) const { return run_js(m_view, body); }

// The main loop has to run between polls, or the program under test would stand still. The limit
// is checked only before a poll, so the last one may end a little after it, and a limit of 0 gives
// false without asking.
bool Page::wait_for(const std::string &expression, int limit_ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (js("return String(Boolean(" + expression + "));") == "true")
      return true;
    run_for(20);
  }
  return false;
}

// Adds the window's origin, the view's offset in the window and the page point, one page pixel
// counting as one root pixel: a window at (100, 50) with the view 40 down puts page point (10.7,
// 5.2) at (110, 95).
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
  // Sleeps 0.2 ms only when no source was ready, so pending events are handled without delay and
  // an idle wait does not keep a processor busy.
  while (std::chrono::steady_clock::now() < when)
    g_main_context_iteration(nullptr, FALSE) ? void() : g_usleep(200);
}

void run_for(int ms) {
  run_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void x_move(Point p) {
  // Screen -1 is the one the pointer is on; the last argument is a delay, and CurrentTime is 0, so
  // the event goes out at once.
  XTestFakeMotionEvent(x_display(), -1, p.x, p.y, CurrentTime);
  deliver();
}

// X reports the wheel as buttons too: pressing and releasing 4 or 5 is one notch up or down.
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

// Each deadline is counted from the previous deadline, not from the clock, so a slow step does not
// shift those after it; late steps follow without a wait. Positions are computed from the start,
// multiplying first: 200 pixels in 250 steps give 0, 1, 2 and end exactly on 200.
void x_paced_drag(Point from, Point to, int steps, std::chrono::milliseconds interval) {
  x_move(from);
  x_button(1, true);
  auto next = std::chrono::steady_clock::now();
  for (int step = 1; step <= steps; ++step) {
    next += interval;
    run_until(next);
    x_move({from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps});
  }
  // The last move gets a full interval too before the button goes up.
  run_for(int(interval.count()));
  x_button(1, false);
}

// Every call replaces the counters, but the listeners and the observer are installed once per
// document and look up window.__frames at each event. Stop a run before starting the next: a tick
// loop ends only at a frame that finds it off, so two loops would record each frame twice.
// Messages arrive in the order posted, which lets each take the oldest waiting entry.
void start_frames(const Page &page) {
  page.js(R"(
    window.__frames = { times: [], input: [], rendering: [], changes: 0, on: true };
    // A message posted now is taken after the current task, and after a frame's rendering. One
    // channel for all: the web view keeps every channel ever made, and each one made adds to the
    // cost of every message after it, so a channel per probe slowed the page more with each use.
    if (!window.__afterTask) {
      const channel = new MessageChannel();
      const waiting = [];
      channel.port1.onmessage = () => {
        const [from, into] = waiting.shift();
        into.push(performance.now() - from);
      };
      window.__afterTask = (from, into) => {
        waiting.push([from, into]);
        channel.port2.postMessage(0);
      };
    }
    const afterTask = window.__afterTask;
    if (!window.__framesHooked) {
      window.__framesHooked = true;
      const input = () => window.__frames.on && afterTask(performance.now(), window.__frames.input);
      window.addEventListener("mousemove", input, true);
      window.addEventListener("wheel", input, { capture: true, passive: true });
      new MutationObserver((changes) => (window.__frames.changes += changes.length)).observe(
        document.body, { attributes: true, childList: true, characterData: true, subtree: true });
    }
    const tick = (t) => {
      const f = window.__frames;
      if (!f.on) return;
      f.times.push(t);
      afterTask(performance.now(), f.rendering);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return "ok";)");
}

namespace {

std::vector<double> numbers(const std::string &text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;)
    out.push_back(v);
  return out;
}

} // namespace

// Recording is switched off first, because the lists are fetched in separate calls and frames go
// on meanwhile. Frame times 0, 16, 33 give the intervals 16 and 17; fewer than two frames give
// none.
Frames stop_frames(const Page &page) {
  page.js("window.__frames.on = false; return 'ok';");
  Frames out;
  out.intervals = numbers(page.js(
      "const t = window.__frames.times; return t.slice(1).map((v, i) => v - t[i]).join(' ');"));
  out.input = numbers(page.js("return window.__frames.input.join(' ');"));
  out.rendering = numbers(page.js("return window.__frames.rendering.join(' ');"));
  out.changes = std::atol(page.js("return String(window.__frames.changes);").c_str());
  return out;
}

Summary summarize(std::vector<double> values) {
  Summary s;
  s.frames = values.size();
  if (values.empty())
    return s;
  std::sort(values.begin(), values.end());
  // Takes the value at rank q without interpolating: for 250 values, 0.95 gives index 237. The cap
  // matters only when q reaches 1.
  auto at = [&](double q) {
    return values[std::min(values.size() - 1, size_t(q * values.size()))];
  };
  // An even count averages the middle two: 10, 12, 20, 40 gives 16.
  s.median = values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
  s.p95 = at(0.95);
  s.max = values.back();
  return s;
}

// Here the frame count is that of the intervals, one less than the frames seen. Input delays are
// summed, not ranked.
Summary summarize(const Frames &frames) {
  Summary s = summarize(frames.intervals);
  const Summary rendering = summarize(frames.rendering);
  s.rendering_median = rendering.median;
  s.rendering_p95 = rendering.p95;
  for (double v : frames.input)
    s.input_total += v;
  s.changes = frames.changes;
  return s;
}

std::string describe_work(const Summary &s) {
  char line[160];
  std::snprintf(line, sizeof line,
                "input to its next task %5.0f ms in all, rendering median %4.1f p95 %5.1f ms, "
                "%ld DOM changes",
                s.input_total, s.rendering_median, s.rendering_p95, s.changes);
  return line;
}

std::string describe(const Summary &s) {
  char line[160];
  std::snprintf(line, sizeof line, "median %5.1f ms  p95 %5.1f ms  max %6.1f ms  (%zu frames)",
                s.median, s.p95, s.max, s.frames);
  return line;
}

} // namespace bench
