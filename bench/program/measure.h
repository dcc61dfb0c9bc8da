// Shared by both programs of the harness: the first frame of a web view, the clock and the
// proportional memory of this process with every process below it.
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

} // namespace bench
