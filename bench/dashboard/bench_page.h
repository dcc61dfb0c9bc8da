// What the dashboard benchmark does to the main page: real pointer and key input through XTest
// at a fixed pace, element places on the root window, and the page's own animation frames.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct Point {
  int x = 0, y = 0;
};

// A page's geometry on the root window; found again for each use, the window may move.
class Page {
public:
  Page(GtkWindow *window, WebKitWebView *view) : m_window(window), m_view(view) {}
  WebKitWebView *view() const { return m_view; }
  std::string js(const std::string &body) const;
  // Polls the expression (JavaScript) until it is true; false after the limit.
  bool wait_for(const std::string &expression, int limit_ms = 30000) const;
  // The root point of a page point, and the centre of the first element matching a selector.
  Point root(double page_x, double page_y) const;
  Point centre(const std::string &selector) const;
  // The root point of a canvas point (content pixels of the canvas, its scroll at 0).
  Point canvas(int x, int y) const;

private:
  GtkWindow *m_window;
  WebKitWebView *m_view;
};

// Lets the main loop run until the time.
void run_until(std::chrono::steady_clock::time_point when);
void run_for(int ms);

void x_move(Point p);
void x_button(unsigned button, bool down);
void x_click(Point p, unsigned button = 1);
void x_key(const char *keysym, bool down);
// A drag whose pointer moves every `interval` in `steps` even steps, not waiting for the page.
void x_paced_drag(Point from, Point to, int steps, std::chrono::milliseconds interval);

// What the page did from start until stop, in milliseconds: the intervals between its animation
// frames; for each pointer move and wheel event the time from its dispatch to the next task (its
// scripts and redraws, and the wait behind whatever ran first); the main-thread rendering of each
// frame (from the animation frame to the next task: style, layout and painting); and the number of
// DOM changes.
struct Frames {
  std::vector<double> intervals, input, rendering;
  long changes = 0;
};
void start_frames(const Page &page);
Frames stop_frames(const Page &page);

struct Summary {
  size_t frames = 0;
  double median = 0, p95 = 0, max = 0;
  double input_total = 0, rendering_median = 0, rendering_p95 = 0;
  long changes = 0;
};
Summary summarize(std::vector<double> values);
Summary summarize(const Frames &frames);
std::string describe(const Summary &s);
// The second line of a figure: where the page's time went.
std::string describe_work(const Summary &s);

} // namespace bench
