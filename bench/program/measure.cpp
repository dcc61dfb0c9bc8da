/*
 * Runs scripts in a WebKit page and times its start-up by driving the GLib main loop on the
 * calling thread, and adds up the memory of a process tree from /proc. Scripts are started
 * asynchronously with a pointer to an answer record, and the callers iterate the loop until the
 * callback marks that record done. The start-up watch combines a window signal, load events and
 * page scripts, then turns the millisecond times they return into nanoseconds. Since the waits
 * dispatch events, other handlers on the same loop run during them.
 */
#include "measure.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace bench {

int64_t realtime_ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The cast comes before the multiplication, so the seconds are scaled in 64 bits whatever the
  // width of time_t.
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

// The flag is taken by reference because callbacks dispatched by the loop change it; it is read
// again after each iteration. The result tells a set flag from a time limit that ran out.
bool iterate_until(const bool &flag, int limit_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!flag && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
  return flag;
}

} // namespace

namespace {

// The callback writes here through a raw pointer, so the record must stay in place until done is
// set. An empty text with done set is how a failed script shows.
struct Answer {
  bool done = false;
  std::string text;
};

// Starts an async function body in the page; its string result lands in `out` when it resolves.
void start_js(WebKitWebView *view, const std::string &body, Answer &out) {
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject *v, GAsyncResult *r, gpointer data) {
        auto *o = static_cast<Answer *>(data);
        if (JSCValue *value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(v), r, nullptr)) {
          // The string and the value both belong to this callback, so each is released here once
          // the text has been copied.
          char *s = jsc_value_to_string(value);
          o->text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        }
        // Set on failure too, so a waiter does not sit out its whole limit after a script error.
        o->done = true;
      },
      &out);
}

// The page's clock, in ms since 1970.
const std::string now = "(performance.timeOrigin + performance.now())";
// Two animation frames, so what the page showed before has been painted.
const std::string two_frames =
    "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));";

// Reads numbers separated by blanks and stops at the first thing that is not one: "1.5 2" gives
// 1500000 and 2000000. A failed script's empty text gives an empty vector, which callers detect by
// its size.
std::vector<int64_t> page_times_ns(const std::string &text) {
  std::vector<int64_t> out;
  std::istringstream in(text);
  for (double ms; in >> ms;)
    out.push_back(int64_t(ms * 1e6));
  return out;
}

} // namespace

std::string run_js(WebKitWebView *view, const std::string &body) {
  Answer out;
  start_js(view, body, out);
  iterate_until(out.done, 120000);
  return out.text;
}

bool wait_first_frame(WebKitWebView *view) {
  bool loaded = false;
  auto id = g_signal_connect(view, "load-changed",
                             G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent e, gpointer p) {
                               if (e == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool *>(p) = true;
                             }),
                             &loaded);
  // A view that finished loading earlier will not send the signal again, so its state is checked
  // after connecting. The URI check keeps a view that was never given a page from counting as
  // loaded.
  if (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view))
    loaded = true;
  iterate_until(loaded, 60000);
  // The handler holds the address of a local variable, so it has to go before this function
  // returns.
  g_signal_handler_disconnect(view, id);
  return run_js(view, "await new Promise(r => requestAnimationFrame(() => "
                      "requestAnimationFrame(r))); return 'ok';") == "ok";
}

// Box 27 falls in column 2 of row 1: x is 10 + 70 * 2 = 150, y is 10 + 40 * 1 = 50. The steps
// leave 10 pixels between neighbouring boxes.
Box box(int i) {
  constexpr int columns = 25, step_x = 70, step_y = 40;
  return {10 + step_x * (i % columns), 10 + step_y * (i / columns), "W " + std::to_string(i)};
}

// A count may have up to six digits, and the last one given wins. Zero and an empty argument pass
// the digit test but are refused by the final check; out may already be changed when the result is
// false.
bool read_arguments(int argc, char **argv, Arguments &out) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--after-change")
      out.after_change = true;
    else if (arg.find_first_not_of("0123456789") == std::string::npos && arg.size() < 7)
      out.count = std::atoi(arg.c_str());
    else
      return false;
  }
  return out.count > 0;
}

bool watch_start_up(GtkWidget *window, WebKitWebView *view, int count, StartUp &out) {
  struct Watch {
    int count = 0;
    int64_t viewable = 0;
    Answer first_frame, painted;
  } watch;
  watch.count = count;
  auto mapped =
      g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget *, GdkEvent *, gpointer p) {
                         auto *w = static_cast<Watch *>(p);
                         if (!w->viewable)
                           w->viewable = realtime_ns();
                         // FALSE lets the event go on to the window's other handlers.
                         return FALSE;
                       }),
                       &watch);
  // The boxes are counted from the moment the document exists, at each change of the tree, so the
  // time does not depend on how often the page is polled; once they are all there, each animation
  // frame looks whether they are shown. That frame paints them; the next one comes after it.
  auto loading = g_signal_connect(view, "load-changed",
                                  G_CALLBACK(+[](WebKitWebView *v, WebKitLoadEvent e, gpointer p) {
                                    auto *w = static_cast<Watch *>(p);
                                    // The script started at commit returns three times: boxes
                                    // shown, the next frame, and live. With no kept copy at the
                                    // first, the last loop is skipped and live follows painted at
                                    // once; otherwise live is the frame after the one that found
                                    // the copy gone.
                                    if (e == WEBKIT_LOAD_COMMITTED)
                                      start_js(v,
                                               "const all = () => document.querySelectorAll('" +
                                                   std::string(box_selector) +
                                                   "');"
                                                   "const count = " +
                                                   std::to_string(w->count) + R"JS(;
                       await new Promise((resolve) => {
                         if (all().length >= count) return resolve();
                         const seen = new MutationObserver(() => {
                           if (all().length >= count) { seen.disconnect(); resolve(); }
                         });
                         seen.observe(document, { childList: true, subtree: true });
                       });
                       const frame = () => new Promise((r) => requestAnimationFrame(r));
                       const shown = () => [...all()].slice(-1)[0].checkVisibility(
                         { opacityProperty: true, visibilityProperty: true });
                       const copy = () => document.getElementById('startup-snapshot') !== null;
                       do await frame(); while (!shown());
                       const at = )JS" + now + R"JS(;
                       let covered = copy();
                       await frame();
                       const painted = )JS" + now + R"JS(;
                       while (covered) { covered = copy(); await frame(); }
                       return [at, painted, )JS" + now +
                                                   "].join(' ');",
                                               w->painted);
                                    else if (e == WEBKIT_LOAD_FINISHED)
                                      start_js(v, two_frames + "return String(" + now + ");",
                                               w->first_frame);
                                  }),
                                  &watch);
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!(watch.viewable && watch.first_frame.done && watch.painted.done) &&
         std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
  // Both handlers point into watch, and a further load would start new scripts writing there, so
  // they are disconnected before the remaining answers are awaited.
  g_signal_handler_disconnect(window, mapped);
  g_signal_handler_disconnect(view, loading);
  // An answer still on its way would land in this frame: wait for it.
  iterate_until(watch.first_frame.done, 60000);
  iterate_until(watch.painted.done, 60000);
  auto first = page_times_ns(watch.first_frame.text);
  auto painted = page_times_ns(watch.painted.text);
  // Navigation entries count from timeOrigin; adding it puts them on the same epoch scale as the
  // other page times.
  auto loaded =
      page_times_ns(run_js(view, "const n = performance.getEntriesByType('navigation')[0]; return "
                                 "[n.responseEnd, n.domContentLoadedEventStart].map(t => "
                                 "performance.timeOrigin + t).join(' ');"));
  auto copy = run_js(view, "const s = window.__TESSALINE_SNAPSHOT__; return !s ? 'none' : "
                           "s.painted !== null ? 'painted' : 'not painted';");
  // The sizes are checked before any element is read, and out stays untouched on failure.
  if (!watch.viewable || first.size() != 1 || painted.size() != 3 || loaded.size() != 2 ||
      copy.empty())
    return false;
  // The values follow the field order of StartUp, so reordering its members means reordering this
  // list.
  out = {watch.viewable, loaded[0], loaded[1], first[0], painted[0], painted[1], painted[2], copy};
  return true;
}

void print_start_up(const StartUp &t) {
  const std::pair<const char *, int64_t> lines[] = {
      {"viewable", t.viewable}, {"page", t.page},
      {"scripts", t.scripts},   {"first_frame", t.first_frame},
      {"present", t.present},   {"painted", t.painted},
      {"live", t.live}};
  for (auto [name, ns] : lines)
    std::printf("%s_ns=%lld\n", name, static_cast<long long>(ns));
  std::printf("copy=%s\n", t.copy.c_str());
}

long pss_tree_kib() {
  std::map<int, int> parent;
  if (DIR *d = opendir("/proc")) {
    while (dirent *e = readdir(d)) {
      // Entries of /proc that are not processes have names atoi turns into 0, and are skipped.
      int pid = atoi(e->d_name);
      if (pid <= 0)
        continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command name stands in parentheses and may itself hold blanks or parentheses, so
      // fields are counted from the last one: "7 (a) b) S 3" leaves "S 3", parent 3. A process
      // that has exited gives an empty line and is passed over.
      auto close = line.rfind(')');
      if (close == std::string::npos)
        continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      int ppid;
      rest >> state >> ppid;
      parent[pid] = ppid;
    }
    closedir(d);
  }
  std::set<int> tree = {getpid()};
  // A child can have a lower pid than its parent, so one pass in pid order is not enough. From
  // 100, with 60 below it and 40 below 60, the first pass adds 60, the second 40, and the third
  // adds nothing and ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent)
      if (tree.count(ppid) && tree.insert(pid).second)
        grew = true;
  }
  long total = 0;
  for (int pid : tree) {
    // A process whose file can't be opened adds nothing to the sum.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total += value;
        break;
      }
      // Drops the rest of a line that is not the wanted one, with unit as scratch space, so the
      // next key read starts a line.
      std::getline(rollup, unit);
    }
  }
  return total;
}

// Handles whatever is ready without blocking, then sleeps briefly, so the wait also ends when no
// event ever comes.
void settle(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace bench
