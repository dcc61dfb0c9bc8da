/*
 * Plays tray events and commands against fake windows and checks where the windows end up, what
 * was done to them and which events were sent. A tray click or a show command records a y position
 * and makes or moves a window; the resize command then works from what was recorded. That y
 * belongs to the process and not to the fixture, so it carries over from one test to the next.
 */
#include "quick_access/quick_access_geometry.h"
#include "quick_access/tray_events.h"
#include "support/command_fixture.h"

#include <gtest/gtest.h>

using namespace tsl;
using tsl::quick_access::TrayEvent;
using tsl::testing::CommandFixture;
using tsl::testing::FakeWindow;

namespace {

// The button counts as released unless told otherwise, because the handler acts on the release and
// ignores the press.
TrayEvent click(TrayEvent::Button button, double x = 0, double y = 0, bool released = true) {
  return {TrayEvent::Kind::Click, button, released, x, y};
}

// The window's own monitor for the clamping step.
FakeWindow &with_monitor(CommandFixture &f, const std::string &label) {
  // The window must already exist, since at() throws for an unknown label. Call this after the
  // click or command that creates it.
  FakeWindow &w = *f.app.windows.at(label);
  w.monitor = f.app.all_monitors.front();
  return w;
}

TEST(TrayEvents, LeftBringsMainBackRightTogglesQuickAccess) {
  CommandFixture f;
  FakeWindow &main = f.app.add_window("main");
  main.skip_taskbar = true;
  // Presses, middle clicks and the other event kinds must neither touch the main window nor create
  // the quick access window.
  const TrayEvent ignored[] = {
      click(TrayEvent::Button::Left, 0, 0, false),
      click(TrayEvent::Button::Right, 0, 0, false),
      click(TrayEvent::Button::Middle),
      {TrayEvent::Kind::DoubleClick, TrayEvent::Button::Left, true, 0, 0},
      {TrayEvent::Kind::Enter, TrayEvent::Button::Left, true, 0, 0},
      {TrayEvent::Kind::Move, TrayEvent::Button::Left, true, 0, 0},
      {TrayEvent::Kind::Leave, TrayEvent::Button::Left, true, 0, 0},
  };
  for (const auto &e : ignored)
    quick_access::on_tray_icon_event(f.app, e);
  EXPECT_TRUE(main.operations.empty());
  EXPECT_FALSE(f.app.windows.count("tray-quick-access"));

  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Left));
  EXPECT_EQ(main.operations, (std::vector<std::string>{"join_taskbar", "show", "focus"}));
  main.fail_at = "join_taskbar"; // the later steps are still tried
  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Left));
  // Three operations come from the first click and two from this one: the failed join_taskbar
  // leaves no entry, while show and focus do.
  EXPECT_EQ(main.operations.size(), 5u);

  // First right click: created hidden at the pointer, less the window's width and start height.
  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Right, 1000, 800));
  FakeWindow &qa = *f.app.windows.at("tray-quick-access");
  EXPECT_EQ(qa.spec->page, "tray.html");
  // The pointer at (1000, 800) less 300 and 200 gives (700, 600). What is recorded below is the
  // pointer's own y of 800, not the window's.
  EXPECT_EQ(qa.spec->x, 700);
  EXPECT_EQ(qa.spec->y, 600);
  EXPECT_FALSE(qa.spec->visible);
  EXPECT_TRUE(qa.spec->skip_taskbar && qa.spec->always_on_top && !qa.spec->decorations);
  EXPECT_EQ(quick_access::last_quick_access_y().get(), 800.0);

  // Its page asks for 307 pixels: 300 x 307 at (700, 493).
  qa.position = {700, 600};
  // The new y comes from the recorded pointer and not from the window's present place: 800 - 307 =
  // 493, while x stays at 700.
  with_monitor(f, "tray-quick-access");
  ASSERT_TRUE(f.call("resize_quick_access_window", R"({"height":307,"fromAnchor":false})")->ok());
  EXPECT_EQ(qa.size, (Size{300, 307}));
  EXPECT_EQ(qa.position, (Point{700, 493}));
  qa.visible = true;

  // A right click on a visible window only hides it and sends no event.
  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Right, 1000, 800));
  EXPECT_FALSE(qa.visible);
  EXPECT_TRUE(f.app.events().empty());
  // A right click on the hidden window moves it before showing it again, now using its resized
  // height: 1200 - 300 = 900 and 900 - 307 = 593. The reopen event tells the page, which was not
  // loaded afresh.
  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Right, 1200, 900));
  EXPECT_EQ(qa.position, (Point{900, 593}));
  EXPECT_EQ(qa.operations.back(), "focus");
  ASSERT_EQ(f.app.events().size(), 1u);
  EXPECT_EQ(f.app.events()[0].name, "tray-quick-access-reopen");
  EXPECT_EQ(f.app.events()[0].payload, "null");
  EXPECT_EQ(quick_access::last_quick_access_y().get(), 900.0);
}

TEST(ResizeQuickAccessWindow, HeightsClampsAndFailures) {
  CommandFixture f;
  EXPECT_EQ(f.call("resize_quick_access_window", R"({"height":300,"fromAnchor":true})")->text(),
            "null"); // no window yet
  // This click both creates the window and records y = 100, which the sizes below are measured
  // from.
  quick_access::on_tray_icon_event(f.app, click(TrayEvent::Button::Right, 1900, 100));
  FakeWindow &qa = with_monitor(f, "tray-quick-access");
  qa.position = {1600, 0};
  struct Case {
    double height;
    Size size;
    Point position;
  };
  const Case cases[] = {
      {120, {300, 200}, {1600, 0}},
      {2000, {300, 864}, {1600, 0}},
      {250, {300, 250}, {1600, 0}},
  };
  for (const auto &c : cases) {
    // Each call moves the window, so it is put back past the right edge every round. x is cut to
    // 1920 - 300 - 6 = 1614. Even the smallest height gives 100 - 200 = -100, which is raised to
    // 0.
    qa.position = {1800, 0};
    auto r = f.call("resize_quick_access_window",
                    R"({"fromAnchor":false,"height":)" + std::to_string(c.height) + "}");
    ASSERT_TRUE(r->ok()) << r->text();
    EXPECT_EQ(qa.size, c.size);
    EXPECT_EQ(qa.position, (Point{1614, 0})); // past the right edge, above the top
  }
  // Two different lookups can fail. With monitors still listed, the window's missing one is
  // reported; with the list empty too, the primary monitor's fault wins, so that lookup comes
  // first.
  qa.monitor.reset();
  EXPECT_EQ(f.call("resize_quick_access_window", R"({"height":300,"fromAnchor":false})")->text(),
            "No monitor found");
  f.app.all_monitors.clear();
  EXPECT_EQ(f.call("resize_quick_access_window", R"({"height":300,"fromAnchor":false})")->text(),
            "Failed to get primary monitor");
}

TEST(ResizeQuickAccessWindow, CursorNotSetBeforeAnyTrayRequest) {
  CommandFixture f;
  // A window made elsewhere, before any tray request of this process recorded a position.
  FakeWindow &qa = f.app.add_window("tray-quick-access");
  qa.monitor = f.app.all_monitors.front();
  // Nothing resets the recorded y within a process, so this case can only be checked when no
  // earlier test has made a tray or bar request.
  if (quick_access::last_quick_access_y().get())
    GTEST_SKIP() << "set by an earlier test in this process";
  auto r = f.call("resize_quick_access_window", R"({"height":300,"fromAnchor":false})");
  EXPECT_EQ(r->text(), "Cursor position not set");
  EXPECT_EQ(qa.size, (Size{300, 300})); // the size step stays done
}

TEST(AnchorQuickAccess, OpenedByTheBarAndPlacedByItsEdge) {
  CommandFixture f;
  // Bar switched off: nothing shows, and sizing rejects with the anchor's not-found text.
  EXPECT_EQ(f.call("show_quick_access_window_command")->text(), "null");
  EXPECT_FALSE(f.app.windows.count("anchor-quick-access"));
  // A window made by hand lets the resize get as far as looking for the bar. It is erased
  // afterwards so that the show command below has to create its own.
  f.app.add_window("anchor-quick-access").monitor = f.app.all_monitors.front();
  auto r = f.call("resize_quick_access_window", R"({"height":300,"fromAnchor":true})");
  EXPECT_EQ(r->text(), "Window 'anchor' not found");
  f.app.windows.erase("anchor-quick-access");

  f.write_anchor(R"({"edge":"bottom"})");
  // The bar must be open first, because the quick access window is placed from the bar's position.
  ASSERT_TRUE(f.call("toggle_anchor_window", R"({"show":true})")->ok());
  ASSERT_EQ(f.app.windows.at("anchor")->position, (Point{1693, 1057}));
  ASSERT_TRUE(f.call("show_quick_access_window_command")->ok());
  FakeWindow &qa = with_monitor(f, "anchor-quick-access");
  EXPECT_EQ(qa.spec->page, "anchor-quick-access.html");
  EXPECT_EQ(qa.spec->x, 1393);
  EXPECT_EQ(qa.spec->y, 3);
  // Centred on the bar's x and resting on its top edge: 1693 - 150 = 1543 and 1057 - 307 = 750.
  ASSERT_TRUE(f.call("resize_quick_access_window", R"({"height":307,"fromAnchor":true})")->ok());
  EXPECT_EQ(qa.position, (Point{1543, 750}));

  qa.visible = true;
  ASSERT_TRUE(f.call("hide_anchor_quick_access")->ok());
  EXPECT_FALSE(qa.visible);
  ASSERT_TRUE(f.call("show_quick_access_window_command")->ok());
  EXPECT_EQ(qa.position, (Point{1543, 3}));
  EXPECT_EQ(f.app.events().back().name, "anchor-quick-access-reopen");
  // For a bottom bar the recorded y is the bar's own less 200: 1057 - 200 = 857.
  EXPECT_EQ(quick_access::last_quick_access_y().get(), 857.0);

  // The pointer back on the bar asks again: the shown window stays where its page put it.
  qa.visible = true;
  qa.position = {1543, 750};
  // The count is taken before the call, to show that asking for a visible window sends no further
  // reopen event.
  const auto events = f.app.events().size();
  ASSERT_TRUE(f.call("show_quick_access_window_command")->ok());
  EXPECT_TRUE(qa.visible);
  EXPECT_EQ(qa.position, (Point{1543, 750}));
  EXPECT_EQ(f.app.events().size(), events);
}

TEST(AnchorQuickAccess, TheBarsPointerIsKeptAndSentOn) {
  CommandFixture f;
  // Going back to true shows that each report replaces the one before it, in both directions.
  for (bool hovered : {true, false, true}) {
    ASSERT_EQ(f.call("anchor_bar_hover", hovered ? R"({"hovered":true})" : R"({"hovered":false})")
                  ->text(),
              "null");
    EXPECT_EQ(f.call("anchor_bar_hovered")->text(), hovered ? "true" : "false");
    EXPECT_EQ(f.app.events().back().name, "anchor-bar-hover");
    EXPECT_EQ(f.app.events().back().payload, hovered ? "true" : "false");
  }
  // One event for each report and none for the questions in between.
  EXPECT_EQ(f.app.events().size(), 3u);
}

} // namespace
