// Tessaline itself, started as main.cpp starts it on a later start with one workspace of N boxes
// (the argument, 20 by default; with --after-change one of them renamed since the start before):
// when its main window was viewable, showed its first frame, painted every widget and was live,
// whether its kept first frame was painted, the memory with its web processes 5 s later, and the
// greet round trip through the page bridge (median of 1,000).
#include "measure.h"

#include "program/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The records of a user who has started the program before, in the home the caller gave. The
// anchor bar is hidden, so that the program has one page, as the bare one does.
bool seed(int count, bool after_change) {
  const char *data_home = std::getenv("XDG_DATA_HOME");
  if (!data_home)
    return false;
  auto data = std::filesystem::path(data_home) / "Tessaline";
  std::filesystem::create_directories(data / "workspaces");
  std::ofstream(data / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": false}, )"
         R"("workspacesOrder": ["bench"], )"
         R"("helpTooltipsShown": ["mode-toggle"]})";
  std::ofstream out(data / "workspaces" / "bench.json");
  out << R"({"id": "bench", "name": "Bench", "widgets": [)";
  for (int i = 0; i < count; ++i) {
    auto b = bench::box(i);
    if (after_change && i == 0)
      b.name[0] = 'V';
    out << (i ? ", " : "") << R"({"id": "w)" << i << R"(", "name": ")" << b.name
        << R"(", "appearance": {"color": ")" << bench::box_text << R"(", "backgroundColor": ")"
        << bench::box_background << R"(", "width": )" << bench::box_width << R"(, "height": )"
        << bench::box_height << R"(, "fontSize": )" << bench::box_font_px
        << R"(}, "position": {"x": )" << b.x << R"(, "y": )" << b.y
        << R"(}, "action": {"type": "none"}})";
  }
  out << R"(], "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1.0}, )"
         R"("createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
  return bool(out);
}

} // namespace

int main(int argc, char **argv) {
  using namespace tsl::desktop;
  using namespace tsl::program;
  bench::Arguments args;
  if (!bench::read_arguments(argc, argv, args) || !seed(args.count, args.after_change))
    return std::fprintf(stderr, "usage: XDG_DATA_HOME=<folder> program_bench [boxes] "
                                "[--after-change]\n"),
           1;
  const int count = args.count;
  Builder builder = make_builder();
  Application app(std::move(builder), build_config_on_thread(), {"tessaline"});
  if (!app.start())
    return 1;
  DesktopWindow *main = app.desktop_window("main");
  bench::StartUp times;
  if (!main ||
      !bench::watch_start_up(GTK_WIDGET(main->gtk_window()), main->web_view(), count, times))
    return 1;
  bench::print_start_up(times);
  bench::settle(5000);
  std::printf("pss_kib=%ld\n", bench::pss_tree_kib());
  std::string median = bench::run_js(main->web_view(), R"(
    const t = [];
    for (let i = 0; i < 1000; i++) {
      const s = performance.now();
      await window.__TESSALINE__.invoke("greet", { name: "bench" });
      t.push(performance.now() - s);
    }
    t.sort((a, b) => a - b);
    const total = t.reduce((a, b) => a + b, 0);
    const steps = t.filter((x) => x > 0);
    return [(t[499] + t[500]) / 2, total / 1000, steps.length ? steps[0] : 0].join(" ");)");
  // The page's clock is coarse, so the mean (total / 1000) is given beside the median.
  double med = 0, mean = 0, tick = 0;
  std::sscanf(median.c_str(), "%lf %lf %lf", &med, &mean, &tick);
  std::printf("greet_median_ms=%.3f\ngreet_mean_ms=%.3f\nclock_step_ms=%.3f\n", med, mean, tick);
  app.finish();
  return 0;
}
