// Shared by both programs of the harness: the seeded boxes, the start-up times of a window and its
// web view, the clock and the proportional memory of this process with every process below it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace bench {

// CLOCK_REALTIME in nanoseconds, comparable with `date +%s%N` of the caller.
int64_t realtime_ns();
// Iterates the main loop until the view has loaded and painted twice (two animation frames).
bool wait_first_frame(WebKitWebView *view);
// Runs an async function body in the page and gives its string result ("" on failure).
std::string run_js(WebKitWebView *view, const std::string &body);
// Sum of Pss over this process and its descendants, in KiB.
long pss_tree_kib();
// Lets the loop run this many milliseconds.
void settle(int ms);

// Box i of the seeded workspace, as both programs draw it: 25 to a row, 60 x 30, white text on
// one blue, 11 pixels.
struct Box {
  int x = 0, y = 0;
  std::string name;
};
Box box(int i);
// The arguments both programs take: [boxes] [--after-change]. After a change, box 0 is named
// otherwise, with a name as long, so the main page's kept first frame is not painted and the boxes
// draw as before. False on arguments that are none of these.
struct Arguments {
  int count = 20;
  bool after_change = false;
};
bool read_arguments(int argc, char **argv, Arguments &out);
constexpr int box_width = 60, box_height = 30, box_font_px = 11;
constexpr const char *box_background = "#336699", *box_text = "#ffffff";
// The elements both pages draw a box as; the copies in the main page's kept first frame are none
// of them.
constexpr const char *box_selector = ".dashboard-container .widget:not(#startup-snapshot *)";

// When a start-up reached each stage, CLOCK_REALTIME in nanoseconds: the window mapped (viewable),
// the page's document received, DOMContentLoaded (after the scripts the document links, not those
// it adds itself), the first frame (the page loaded, then two animation frames), and the boxes:
// `count` elements matching box_selector present and shown in an animation frame, then painted
// (the next animation frame), and the page live: the animation frame after the first one that
// drew the boxes with no kept copy left over them. The page's times are its own clock's. `copy`
// tells of the main page's kept first frame: "painted", "not painted", or "none" for a page
// that keeps none.
struct StartUp {
  int64_t viewable = 0, page = 0, scripts = 0, first_frame = 0, present = 0, painted = 0, live = 0;
  std::string copy;
};
// Iterates the main loop from the window's creation until every stage is reached (false when one
// is not within a minute). Call it before the loop has run since the window was shown.
bool watch_start_up(GtkWidget *window, WebKitWebView *view, int count, StartUp &out);
// The lines "<stage>_ns=<time>" of a start-up, in the order above, then "copy=<state>".
void print_start_up(const StartUp &times);

} // namespace bench
