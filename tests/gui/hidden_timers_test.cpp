#include "gui/gui_support.h"

#include "json/reader.h"
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;

namespace {

// Counts the ticks of a 100 ms interval in the page until 30 intervals have passed; answers
// {mean, max} of the gaps in milliseconds.
const char *measure_interval = R"(
  const ticks = [];
  await new Promise((done) => {
    const timer = setInterval(() => {
      ticks.push(performance.now());
      if (ticks.length > 30) { clearInterval(timer); done(); }
    }, 100);
  });
  const gaps = ticks.slice(1).map((t, i) => t - ticks[i]);
  return { mean: gaps.reduce((a, b) => a + b, 0) / gaps.length, max: Math.max(...gaps) };)";

struct Pace {
  double mean = 0, max = 0;
};

std::optional<Pace> pace_in(desktop::DesktopWindow &window) {
  auto text = run_js(window, measure_interval);
  if (!text)
    return std::nullopt;
  auto parsed = json::parse(*text, json::Mode::Arguments);
  if (!parsed || !parsed->find("mean") || !parsed->find("max"))
    return std::nullopt;
  return Pace{parsed->find("mean")->as_double(), parsed->find("max")->as_double()};
}

// Monitors run their checks from page timers; a hidden page's timers must not be slowed to
// WebKit's once a second, whether the window was hidden to the tray or started hidden.
class HiddenMainWindow : public ::testing::TestWithParam<bool> {};

TEST_P(HiddenMainWindow, KeepsTheTimersOfItsPageAtTheirPace) {
  const bool at_login = GetParam();
  PrivateHome home;
  auto app = at_login ? start_app({"tessaline", "--autostart"}) : start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  if (!at_login) {
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
    ASSERT_TRUE(invoke(*main, "minimize_to_tray").ok);
  }
  ASSERT_TRUE(poll([&] {
    return !x_geometry(*main).viewable &&
           run_js(*main, "return document.visibilityState;") == "\"hidden\"";
  }));

  auto pace = pace_in(*main);
  ASSERT_TRUE(pace);
  RecordProperty("mean_gap_ms", std::to_string(pace->mean));
  RecordProperty("max_gap_ms", std::to_string(pace->max));
  // Throttled, every gap is about 1000 ms; a loaded machine stretches a few, not all.
  EXPECT_LT(pace->mean, 250.0) << "largest gap " << pace->max << " ms";
}

INSTANTIATE_TEST_SUITE_P(MainPage, HiddenMainWindow, ::testing::Values(false, true),
                         [](const auto &info) {
                           return info.param ? std::string("StartedAtLogin")
                                             : std::string("HiddenToTheTray");
                         });

} // namespace
