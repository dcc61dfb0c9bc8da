// The canvas of the real main page under load. A workspace of 500 widgets and an empty one, once
// with no widget monitored and once with 50 monitors running (every second, against a local
// server): the time from the tab's click to the first frame that shows the workspace, and the
// frame times of the page while one widget and a group of 50 are dragged (XTest motion every
// 8 ms) and while the canvas is zoomed with Ctrl + wheel. The empty canvas gets the same pointer
// drag (a rubber band) and the same zooming.
#include "bench_page.h"
#include "measure.h"

#include "desktop/application.h"
#include "program/startup.h"
#include "support/http_server.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Page;
using bench::Point;

namespace {

constexpr int widget_count = 500, columns = 25, monitored_count = 50;
constexpr int step_x = 70, step_y = 40, width = 60, height = 30;

std::string widget_json(int i, const std::string &monitor_url, bool monitored) {
  std::ostringstream out;
  out << R"({"id": "w)" << i << R"(", "name": "W )" << i
      << R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#336699", "width": )" << width
      << R"(, "height": )" << height << R"(, "fontSize": 11}, "position": {"x": )"
      << 10 + step_x * (i % columns) << R"(, "y": )" << 10 + step_y * (i / columns) << "}";
  if (i < monitored_count)
    out << R"(, "action": {"type": "monitor", "url": ")" << monitor_url
        << R"(", "method": "GET", "interval": 1}, "monitoringEnabled": )"
        << (monitored ? "true" : "false");
  else
    out << R"(, "action": {"type": "none"})";
  return out.str() + "}";
}

void write_records(const fs::path &data, const std::string &monitor_url, bool monitored) {
  fs::create_directories(data / "workspaces");
  const char *stamp = R"("createdAt": "2025-01-01T00:00:00.000Z", )"
                      R"("updatedAt": "2025-01-01T00:00:00.000Z")";
  const char *layout = R"("layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, )"
                       R"("zoom": 1.0})";
  std::ofstream(data / "workspaces" / "bench-empty.json")
      << R"({"id": "bench-empty", "name": "Empty", "widgets": [], )" << layout << ", " << stamp
      << "}";
  std::ofstream big(data / "workspaces" / "bench-500.json");
  big << R"({"id": "bench-500", "name": "Five hundred", "widgets": [)";
  for (int i = 0; i < widget_count; ++i)
    big << (i ? ", " : "") << widget_json(i, monitor_url, monitored);
  big << "], " << layout << ", " << stamp << "}";
  std::ofstream(data / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": false}, )"
         R"("workspacesOrder": ["bench-empty", "bench-500"], "workspacesHidden": [], )"
         R"("templatesOrder": [], "quickAccessOrder": [], "helpTooltipsShown": ["mode-toggle"]})";
}

const std::string widgets_drawn =
    "document.querySelectorAll('.dashboard-container .widget').length === " +
    std::to_string(widget_count);
const std::string empty_drawn = "document.querySelector('.dashboard-container .empty-state') "
                                "!== null && !document.querySelector('.dashboard-container "
                                ".widget')";

std::string tab(const char *id) { return std::string(".tab[data-workspace-id=\"") + id + "\"]"; }

// Milliseconds from the click on a tab to the first animation frame after the one in which the
// workspace was drawn, so that frame has been painted.
double switch_time(const Page &page, const char *id, const std::string &drawn) {
  page.js(R"(
    window.__switch = { t0: 0, done: 0 };
    const target = document.querySelector(')" +
          tab(id) + R"(');
    const seen = (e) => {
      if (!target.contains(e.target)) return;
      document.removeEventListener("click", seen, true);
      window.__switch.t0 = performance.now();
      const check = () => {
        if ()" +
          drawn + R"() requestAnimationFrame(() => (window.__switch.done = performance.now()));
        else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    };
    document.addEventListener("click", seen, true);
    return "ok";)");
  bench::x_click(page.centre(tab(id)));
  if (!page.wait_for("window.__switch.done > 0")) {
    std::fprintf(stderr, "the switch to %s never painted\n", id);
    return -1;
  }
  return std::atof(page.js("return String(window.__switch.done - window.__switch.t0);").c_str());
}

bench::Summary drag_frames(const Page &page, Point from, Point to) {
  bench::start_frames(page);
  bench::run_for(100);
  bench::x_paced_drag(from, to, 250, 8ms);
  auto frames = bench::stop_frames(page);
  bench::run_for(1500); // the saves of the drop
  return bench::summarize(frames);
}

// Ctrl + wheel over the canvas: 10 notches in, 10 out, twice, one every 33 ms (in run mode, where
// the wheel over a widget zooms the canvas too).
bench::Summary zoom_frames(const Page &page, Point at) {
  bench::x_move(at);
  bench::x_key("Control_L", true);
  bench::start_frames(page);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    next += 33ms;
    bench::run_until(next);
    unsigned button = (i / 10) % 2 == 0 ? 4 : 5;
    bench::x_button(button, true);
    bench::x_button(button, false);
  }
  bench::run_for(100);
  auto frames = bench::stop_frames(page);
  bench::x_key("Control_L", false);
  bench::run_for(1500);
  return bench::summarize(frames);
}

struct Figures {
  bench::Summary paint_big, paint_empty;
  bench::Summary drag_empty, drag_one, drag_group, zoom_big, zoom_empty;
};

constexpr int switches = 5;

bool measure(const Page &page, Figures &f) {
  using bench::x_click;
  if (!page.wait_for(empty_drawn))
    return std::fprintf(stderr, "the empty workspace never showed\n"), false;
  bench::run_for(1000);

  // The empty canvas: a pointer drag (a rubber band) in edit mode.
  f.drag_empty = drag_frames(page, page.canvas(100, 100), page.canvas(300, 200));

  std::vector<double> big, empty;
  for (int i = 0; i < switches; ++i) {
    big.push_back(switch_time(page, "bench-500", widgets_drawn));
    bench::run_for(1500);
    empty.push_back(switch_time(page, "bench-empty", empty_drawn));
    bench::run_for(1000);
  }
  f.paint_big = bench::summarize(big);
  f.paint_empty = bench::summarize(empty);

  switch_time(page, "bench-500", widgets_drawn);
  bench::run_for(2000);
  // One widget (row 8, column 5) by 200 x 100.
  Point one = page.centre("[data-widget-id=\"w205\"]");
  f.drag_one = drag_frames(page, one, {one.x + 200, one.y + 100});

  // A rubber band around the first ten columns of the first five rows, then one of them dragged.
  bench::x_paced_drag(page.canvas(2, 2), page.canvas(695, 195), 40, 16ms);
  if (!page.wait_for("document.querySelectorAll('.widget.mouse-selected').length === 50"))
    return std::fprintf(stderr, "the rubber band did not select 50 widgets\n"), false;
  bench::run_for(500);
  Point lead = page.centre("[data-widget-id=\"w53\"]");
  f.drag_group = drag_frames(page, lead, {lead.x + 200, lead.y + 150});

  x_click(page.centre(".mode-toggle-btn"));
  if (!page.wait_for("document.querySelector('.mode-toggle-btn.use-mode') !== null"))
    return std::fprintf(stderr, "run mode never came\n"), false;
  bench::run_for(1000);
  f.zoom_big = zoom_frames(page, page.canvas(400, 250));
  switch_time(page, "bench-empty", empty_drawn);
  bench::run_for(1000);
  f.zoom_empty = zoom_frames(page, page.canvas(400, 250));
  return true;
}

// Runs the program on fresh records in a private home; false when a step failed.
bool run_variant(bool monitored, const std::string &monitor_url, Figures &f) {
  const fs::path home =
      fs::temp_directory_path() /
      ("tessaline-dashboard-bench-" + std::to_string(::getpid()) + (monitored ? "-50" : "-0"));
  fs::remove_all(home);
  for (const char *dir : {"home", "data", "config", "cache"})
    fs::create_directories(home / dir);
  setenv("HOME", (home / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  write_records(home / "data" / "Tessaline", monitor_url, monitored);
  bool ok = false;
  {
    tsl::desktop::Application app(tsl::program::make_builder(), tsl::desktop::build_app_context(),
                                  {"tessaline"});
    if (app.start()) {
      auto *main = app.desktop_window("main");
      if (main && bench::wait_first_frame(main->web_view())) {
        Page page(main->gtk_window(), main->web_view());
        ok = measure(page, f);
      }
    }
    app.finish();
  }
  // The web process may still be dropping its storage files.
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return ok;
}

void report(const char *title, const Figures &f) {
  std::printf("%s\n", title);
  std::printf("  first paint after the tab click (median of %d): 500 widgets %.0f ms, empty "
              "canvas %.0f ms (max %.0f / %.0f)\n",
              switches, f.paint_big.median, f.paint_empty.median, f.paint_big.max,
              f.paint_empty.max);
  const std::pair<const char *, const bench::Summary *> rows[] = {
      {"drag, empty canvas (rubber band):", &f.drag_empty},
      {"drag, one of 500 widgets:", &f.drag_one},
      {"drag, a group of 50 of 500:", &f.drag_group},
      {"zoom, 500 widgets:", &f.zoom_big},
      {"zoom, empty canvas:", &f.zoom_empty}};
  for (const auto &[name, s] : rows)
    std::printf("  %-34s %s\n  %-34s %s\n", name, bench::describe(*s).c_str(), "",
                bench::describe_work(*s).c_str());
}

} // namespace

int main() {
  tsl::testing::HttpServer server([](const tsl::testing::HttpRequestSeen &, int fd) {
    tsl::testing::HttpServer::respond(fd, 200, R"({"ok": true})");
  });
  const std::string url = server.url("/health");
  Figures quiet, busy;
  if (!run_variant(false, url, quiet) || !run_variant(true, url, busy))
    return 1;
  report("no widget monitored:", quiet);
  report("50 widgets monitored (every second):", busy);
  std::printf("monitor requests answered: %zu\n", server.requests().size());
  return 0;
}
