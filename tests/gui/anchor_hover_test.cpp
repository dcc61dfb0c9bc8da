// The anchor's quick-access window follows the real pointer: opened by resting on the bar, it
// stays while the pointer is over the bar or inside the window, and hides shortly after the
// pointer is over neither, however it got there.
#include "gui/quick_access_page.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::quick_access;

namespace {

// Below the bar's side of the screen and away from the window, over nothing of the program's.
constexpr RootPoint away{900, 600};

class AnchorHover : public ::testing::Test {
protected:
  PrivateHome home;
  StandInPath path{{"sh", "dbus-daemon"}};
  std::unique_ptr<QuickAccessProgram> program;
  desktop::DesktopWindow *anchor = nullptr;
  desktop::DesktopWindow *win = nullptr;
  RootPoint bar;

  void SetUp() override {
    seed_quick_access(home, home.path() / "runs", true);
    program =
        std::make_unique<QuickAccessProgram>(std::vector<std::string>{"tessaline", "--autostart"});
    anchor = program->wait_shown("anchor");
    ASSERT_TRUE(anchor);
    auto rect = element_rect(*anchor, ".anchor-clickable");
    ASSERT_TRUE(rect);
    bar = to_root(*anchor, *rect).centre();
    x_move(away.x, away.y);
  }

  bool shown() { return win && x_geometry(*win).viewable; }

  // Rests the pointer on the bar until the window has opened below it.
  void open() {
    x_move(bar.x, bar.y);
    if (!win)
      win = program->wait_shown("anchor-quick-access");
    ASSERT_TRUE(win);
    ASSERT_TRUE(poll([&] { return shown(); })) << "resting on the bar opened nothing";
  }

  RootPoint inside() {
    auto g = x_geometry(*win);
    return {g.x + int(g.width) / 2, g.y + int(g.height) / 2};
  }

  // Watched for long enough that a hide that was due would have happened several times over.
  void expect_still_shown(const char *after) {
    EXPECT_FALSE(poll([&] { return !shown(); }, 1500ms)) << "the window hid " << after;
  }

  void expect_hidden(const char *after) {
    EXPECT_TRUE(poll([&] { return !shown(); }, 10s)) << "the window stayed open " << after;
  }
};

TEST_F(AnchorHover, TheWindowStaysWhileThePointerIsOverTheBarOrInsideIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  expect_still_shown("while the pointer rested on the bar");

  auto in = inside();
  x_move(in.x, in.y);
  expect_still_shown("when the pointer went from the bar into it");

  x_move(bar.x, bar.y);
  expect_still_shown("when the pointer went back onto the bar");

  x_move(away.x, away.y);
  expect_hidden("after the pointer left the bar for elsewhere");
}

// One table: from the bar, where the pointer goes before it ends up at `away`.
struct Departure {
  const char *name;
  bool through_window;
  int steps; // 1 jumps there at once
  friend void PrintTo(const Departure &d, std::ostream *out) { *out << d.name; }
};

class AnchorDeparture : public AnchorHover, public ::testing::WithParamInterface<Departure> {};

TEST_P(AnchorDeparture, HidesTheWindowOnceThePointerIsOverNeither) {
  const Departure &d = GetParam();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("opening " + std::to_string(round + 1));
    ASSERT_NO_FATAL_FAILURE(open());
    RootPoint from = bar;
    if (d.through_window) {
      from = inside();
      x_move(from.x, from.y);
      settle(100ms);
    }
    for (int i = 1; i <= d.steps; ++i)
      x_move(from.x + (away.x - from.x) * i / d.steps, from.y + (away.y - from.y) * i / d.steps);
    expect_hidden(d.name);
  }
}

INSTANTIATE_TEST_SUITE_P(Pointer, AnchorDeparture,
                         ::testing::Values(Departure{"from the bar, never entering", false, 1},
                                           Departure{"from the window in one jump", true, 1},
                                           Departure{"from the window in steps", true, 12}),
                         [](const auto &info) {
                           return std::string(info.param.through_window ? "FromTheWindow"
                                                                        : "FromTheBar") +
                                  (info.param.steps == 1 ? "InOneJump" : "InSteps");
                         });

} // namespace
