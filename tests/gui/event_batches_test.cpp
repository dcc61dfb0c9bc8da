// Events to a page keep their order when many come at once, and those that pile up while the
// page runs earlier ones travel together in a few evaluations.
#include "gui/gui_support.h"

#include "json/reader.h"
#include <gtest/gtest.h>

#include <fstream>

using namespace tsl;
using namespace tsl::gui;

namespace {

// Notes each payload's number and counts the page's turns that delivered any.
const char *record_burst = R"(
  window.__got = [];
  window.__turns = 0;
  let inTurn = false;
  await window.__TESSALINE__.listen("burst-test", (payload) => {
    __got.push(payload.n);
    if (inTurn) return;
    inTurn = true;
    __turns++;
    queueMicrotask(() => (inTurn = false));
  });
  return true;)";

TEST(PageEvents, AFloodArrivesWholeAndInOrderInAFewEvaluations) {
  PrivateHome home;
  std::filesystem::create_directories(home.data_dir());
  std::ofstream(home.data_dir() / "preferences.json")
      << R"({"firstLaunch": false, "checkForUpdatesAutomatically": false, )"
         R"("anchor": {"show": false}})";
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(main && wait_for_page(*main));
  ASSERT_EQ(run_js(*main, record_burst), "true");

  // From the main thread without a turn of its loop in between: all but the first pile up.
  const int count = 10000;
  const std::string pad(100, 'x');
  for (int n = 0; n < count; ++n)
    ASSERT_TRUE(
        app->emit("burst-test", R"({"n": )" + std::to_string(n) + R"(, "pad": ")" + pad + R"("})"));
  ASSERT_TRUE(poll([&] { return run_js(*main, "return __got.length;") == std::to_string(count); }));
  EXPECT_EQ(run_js(*main, "return __got.every((n, i) => n === i);"), "true");
  auto turns = json::parse(run_js(*main, "return __turns;").value_or("0"), json::Mode::Arguments);
  ASSERT_TRUE(turns);
  // The first alone, then the rest in pieces of at most 1 MiB of JSON (about 1.4 MB here).
  EXPECT_GE(turns->as_double(), 3);
  EXPECT_LE(turns->as_double(), 6);

  // The flow goes on after the flood.
  ASSERT_TRUE(app->emit("burst-test", R"({"n": 10000})"));
  EXPECT_TRUE(poll([&] { return run_js(*main, "return __got.at(-1);") == "10000"; }));
}

// Counts the page's frames, and notes for each turn that delivers events the frame it came in
// and how long its listener took.
const char *record_frames = R"(
  window.__frames = 0;
  window.__turnsSeen = [];
  window.__busyGot = 0;
  const count = () => { __frames++; requestAnimationFrame(count); };
  requestAnimationFrame(count);
  let turn = null;
  await window.__TESSALINE__.listen("busy-test", () => {
    __busyGot++;
    if (turn !== null) return;
    turn = { frame: __frames, start: performance.now() };
    queueMicrotask(() => {
      __turnsSeen.push({ frame: turn.frame, ms: performance.now() - turn.start });
      turn = null;
    });
    // Each turn costs the page longer than a frame, as a terminal's output does under a flood.
    for (const end = performance.now() + 80; performance.now() < end; );
  });
  return true;)";

TEST(PageEvents, APageBusyWithAFloodStillDrawsBetweenItsTurns) {
  PrivateHome home;
  std::filesystem::create_directories(home.data_dir());
  std::ofstream(home.data_dir() / "preferences.json")
      << R"({"firstLaunch": false, "checkForUpdatesAutomatically": false, )"
         R"("anchor": {"show": false}})";
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(main && wait_for_page(*main));
  ASSERT_EQ(run_js(*main, record_frames), "true");

  // Once the page draws steadily (its first frames may take long); then about 9,000 events to a
  // turn.
  ASSERT_TRUE(poll([&] { return run_js(*main, "return __frames > 30;") == "true"; }));
  const int count = 32000;
  const std::string pad(100, 'x');
  for (int n = 0; n < count; ++n)
    ASSERT_TRUE(app->emit("busy-test", R"({"pad": ")" + pad + R"("})"));
  ASSERT_TRUE(poll([&] { return run_js(*main, "return __busyGot;") == std::to_string(count); }));
  // Without the page's say the next turn would follow at once; with it, a frame comes first.
  EXPECT_EQ(run_js(*main, R"(
    const long = __turnsSeen.slice(0, -1).every((t, i) =>
      t.ms < 50 || __turnsSeen[i + 1].frame > t.frame);
    return __turnsSeen.length >= 4 && long;)"),
            "true")
      << run_js(*main, "return JSON.stringify(__turnsSeen);").value_or("");
}

} // namespace
