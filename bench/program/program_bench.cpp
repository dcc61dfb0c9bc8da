// Tessaline itself, started as main.cpp starts it: the time of the main page's first frame, the
// greet round trip through the page bridge (median of 1,000) and the memory with its web processes.
#include "measure.h"

#include "program/startup.h"

#include <cstdio>

int main(int argc, char **argv) {
  using namespace tsl::desktop;
  using namespace tsl::program;
  Builder builder = make_builder();
  Application app(std::move(builder), build_config_on_thread(),
                  std::vector<std::string>(argv, argv + argc));
  if (!app.start())
    return 1;
  DesktopWindow *main = app.desktop_window("main");
  if (!main || !bench::wait_first_frame(main->web_view()))
    return 1;
  std::printf("first_frame_ns=%lld\n", static_cast<long long>(bench::realtime_ns()));
  bench::settle(1500);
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
