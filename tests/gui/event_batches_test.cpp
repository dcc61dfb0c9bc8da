// Events to a page keep their order when many come at once, and those that pile up while the
// page runs earlier ones travel together in a few evaluations.
#include "gui/gui_support.h"
#include "gui/settings_page.h"

#include "json/reader.h"
#include <gtest/gtest.h>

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
  seed_preferences(home, R"({"show": false})");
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
  // The first two alone, then the rest in pieces of at most 512 KiB of JSON (about 1.3 MB here).
  EXPECT_GE(turns->as_double(), 4);
  EXPECT_LE(turns->as_double(), 7);

  // The flow goes on after the flood.
  ASSERT_TRUE(app->emit("burst-test", R"({"n": 10000})"));
  EXPECT_TRUE(poll([&] { return run_js(*main, "return __got.at(-1);") == "10000"; }));
}

// Counts the page's frames and notes the frame each event came in; every 2,000th event keeps the
// page busy for longer than a frame.
const char *record_frames = R"(
  window.__frames = 0;
  window.__frameOf = [];
  window.__order = [];
  const count = () => { __frames++; requestAnimationFrame(count); };
  requestAnimationFrame(count);
  await window.__TESSALINE__.listen("busy-test", (payload) => {
    __frameOf.push(__frames);
    __order.push(payload.n);
    if (payload.n % 2000 === 0) for (const end = performance.now() + 80; performance.now() < end; );
  });
  return true;)";

TEST(PageEvents, APageBusyWithAFloodStillDrawsBetweenItsEvents) {
  PrivateHome home;
  seed_preferences(home, R"({"show": false})");
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(main && wait_for_page(*main));
  ASSERT_EQ(run_js(*main, record_frames), "true");

  // Once the page draws steadily (its first frames may take long), a flood that piles up into a
  // few deliveries.
  ASSERT_TRUE(poll([&] { return run_js(*main, "return __frames > 30;") == "true"; }));
  const int count = 20000;
  const std::string pad(100, 'x');
  for (int n = 0; n < count; ++n)
    ASSERT_TRUE(
        app->emit("busy-test", R"({"n": )" + std::to_string(n) + R"(, "pad": ")" + pad + R"("})"));
  ASSERT_TRUE(
      poll([&] { return run_js(*main, "return __frameOf.length;") == std::to_string(count); }));
  // After each busy event the next one waits for a frame, also within one delivery.
  EXPECT_EQ(run_js(*main, R"(
    const late = [];
    for (let n = 2000; n < __frameOf.length - 1; n += 2000)
      if (__frameOf[n + 1] <= __frameOf[n]) late.push(n);
    return late.join(",") || "none";)"),
            "\"none\"");
  // A delivery that came while the one before waited for a frame waits for it in turn.
  EXPECT_EQ(run_js(*main, "return __order.every((n, i) => n === i);"), "true");
  // Without such a wait everything goes on at once (the first two travel alone, each at once).
  EXPECT_EQ(run_js(*main, "return __frameOf[3] === __frameOf[2];"), "true");
}

} // namespace
