/*
 * Starts the program anew in each test and checks the anchor bar from outside, by the place, shape
 * and stacking of its window, and from inside, by evaluating scripts in its page. Commands go in
 * through g.call(), and their effects are polled with wait_until(), since they can show after the
 * call has returned. Window rectangles are in screen coordinates, while shape rectangles are
 * relative to the window. The expected numbers fit a screen of 1920 by 1080.
 */
#include <gtest/gtest.h>

#include "gui_app.h"

using namespace tsl;
using tsl::testing::GuiApp;
using tsl::testing::ScreenRect;
using tsl::testing::wait_until;

namespace {

// The object is left open: it ends in a comma, and each user appends the "anchor" member and the
// closing brace.
const std::string whole_preferences =
    R"({"autoStartMonitors":true,"showConsole":false,"checkForUpdatesAutomatically":true,)";

TEST(AnchorGui, AutostartHidesMainAndShowsTheDefaultBar) {
  GuiApp g({"tessaline", "--autostart"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  // The window is the 30 by 3 bar with a margin of 20 on each side, hence 70 by 43. The bar is
  // centred at 0.9 * 1920 = 1728, so the window starts at 1728 - 35 = 1693, and y is -20 so that
  // the bar itself touches the screen's edge.
  const ScreenRect expected{1693, -20, 70, 43};
  EXPECT_TRUE(wait_until([&] { return g.geometry("anchor") == expected; })) << g.geometry("anchor");
  // The page applies the shape once it has loaded, which may come after the geometry.
  const std::vector<ScreenRect> bar{{20, 20, 30, 3}};
  EXPECT_TRUE(wait_until([&] { return g.shape("anchor") == bar; }))
      << ::testing::PrintToString(g.shape("anchor"));

  auto *main = g.window("main");
  ASSERT_TRUE(main);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(main->gtk_window())));
  EXPECT_FALSE(g.mapped("main"));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(main->gtk_window()));

  GtkWindow *anchor = g.window("anchor")->gtk_window();
  EXPECT_FALSE(gtk_window_get_decorated(anchor));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(anchor));
  EXPECT_TRUE(gtk_window_get_skip_pager_hint(anchor));
  EXPECT_FALSE(gtk_window_get_focus_on_map(anchor));
  EXPECT_TRUE(gdk_visual_get_depth(gtk_widget_get_visual(GTK_WIDGET(anchor))) == 32);
}

TEST(AnchorGui, WithoutAutostartMainStaysAndABarSwitchedOffIsNotMade) {
  GuiApp g({"tessaline", "--autostart=1"}, whole_preferences + R"("anchor":{"show":false}})");
  EXPECT_TRUE(wait_until([&] { return g.mapped("main"); }));
  EXPECT_EQ(g.window("anchor"), nullptr);
}

TEST(AnchorGui, EveryEdgeAfterUpdateAnchorWindow) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  struct Case {
    const char *args;
    ScreenRect window;
    ScreenRect bar;
  };
  // On the left and right edges the bar stands upright, so 30 by 3 becomes 3 by 30 and the
  // position runs along the height: 0.5 * 1080 - 35 = 505. At the bottom y is 1080 - 3 - 20 =
  // 1057. A position of 1.5 is held at the far end, where the window stops at 1920 - 70 = 1850.
  const Case cases[] = {
      {R"({"positionPercent":0.5,"edge":"left"})", {-20, 505, 43, 70}, {20, 20, 3, 30}},
      {R"({"positionPercent":0.9,"edge":"bottom"})", {1693, 1057, 70, 43}, {20, 20, 30, 3}},
      {R"({"positionPercent":0.9,"edge":"right"})", {1897, 937, 43, 70}, {20, 20, 3, 30}},
      {R"({"positionPercent":1.5,"edge":"top"})", {1850, -20, 70, 43}, {20, 20, 30, 3}},
  };
  for (const auto &c : cases) {
    auto r = g.call("update_anchor_window", c.args, "anchor");
    ASSERT_TRUE(r->ok()) << r->text();
    EXPECT_TRUE(wait_until([&] { return g.geometry("anchor") == c.window; }))
        << c.args << ": " << g.geometry("anchor");
    EXPECT_TRUE(wait_until([&] { return g.shape("anchor") == std::vector<ScreenRect>{c.bar}; }))
        << c.args;
  }
}

TEST(AnchorGui, ToggleMapsTheSameWindowAndScriptsReachThePage) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor") && g.page_loaded("anchor"); }));
  const auto id = g.xid("anchor");
  ASSERT_TRUE(g.call("toggle_anchor_window", R"({"show":false})")->ok());
  EXPECT_TRUE(wait_until([&] { return !g.mapped("anchor"); }));
  ASSERT_TRUE(g.call("toggle_anchor_window", R"({"show":true})")->ok());
  EXPECT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  EXPECT_EQ(g.xid("anchor"), id);

  // The raw string needs its own delimiter x, because the text contains a closing bracket followed
  // by a quote, which would end a plain one.
  ASSERT_TRUE(g.call("update_anchor_color", R"x({"color":"rgb(1, 2, 3)"})x")->ok());
  EXPECT_TRUE(wait_until([&] {
    // The bar draws its gradient from this colour.
    return g.eval("anchor", "getComputedStyle(document.querySelector('.anchor-clickable'))"
                            ".getPropertyValue('--bar').trim()") == "\"rgb(1, 2, 3)\"";
  }));
  ASSERT_TRUE(g.call("update_anchor_color", R"({"color":""})")->ok());
  EXPECT_TRUE(wait_until([&] {
    return g.eval("anchor", "document.documentElement.style.getPropertyValue('--anchor-color')") ==
           "\"\"";
  }));

  const std::string has_class =
      "document.querySelector('.anchor-clickable').classList.contains('rainbow-active')";
  // The class is first awaited as present; otherwise the wait for its absence after the stop could
  // pass without the rainbow ever having run.
  ASSERT_TRUE(g.call("trigger_anchor_rainbow")->ok());
  EXPECT_TRUE(wait_until([&] { return g.eval("anchor", has_class) == "true"; }));
  ASSERT_TRUE(g.call("stop_anchor_rainbow")->ok());
  EXPECT_TRUE(wait_until([&] { return g.eval("anchor", has_class) == "false"; }));
}

TEST(AnchorGui, ShownAgainTheBarLiesWhereItsPreferencesPutItAboveOtherWindows) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor") && g.mapped("main"); }));
  const auto id = g.xid("anchor");
  // The preferences as a page saves them while the bar is off, and where it must then lie:
  // the margin beyond the screen's edge, where window managers would pull it back.
  struct Case {
    std::string anchor;
    ScreenRect window;
    ScreenRect bar;
  };
  // Members left out take their defaults and not the last case's values: the third case gives no
  // size and is 30 by 3 again after the second's 100 by 3. That second window is 140 long, so it
  // starts at 540 - 70 = 470.
  const Case cases[] = {
      {R"({"show":true})", {1693, -20, 70, 43}, {20, 20, 30, 3}},
      {R"({"show":true,"edge":"left","positionPercent":0.5,"width":100,"height":3})",
       {-20, 470, 43, 140},
       {20, 20, 3, 100}},
      {R"({"show":true,"edge":"bottom","positionPercent":0.9})",
       {1693, 1057, 70, 43},
       {20, 20, 30, 3}},
      {R"({"show":true,"edge":"top","positionPercent":0.1,"width":60,"height":5})",
       {142, -20, 100, 45},
       {20, 20, 60, 5}},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(g.call("toggle_anchor_window", R"({"show":false})")->ok());
    ASSERT_TRUE(wait_until([&] { return !g.mapped("anchor"); })) << c.anchor;
    // The file is rewritten while the bar is off the screen, so the show call has to pick up the
    // new preferences to reach the expected place. The temporary stream closes the file at the end
    // of this statement, before that call.
    std::ofstream(g.data_dir() / "preferences.json")
        << whole_preferences + R"("anchor":)" + c.anchor + "}";
    // Meanwhile the main window comes to the front.
    ASSERT_TRUE(g.window("main")->set_focus());
    ASSERT_TRUE(g.call("toggle_anchor_window", R"({"show":true})")->ok());
    EXPECT_TRUE(wait_until([&] { return g.mapped("anchor") && g.geometry("anchor") == c.window; }))
        << c.anchor << ": " << g.geometry("anchor");
    EXPECT_TRUE(wait_until([&] { return g.shape("anchor") == std::vector<ScreenRect>{c.bar}; }))
        << c.anchor;
    EXPECT_GT(g.stacking_index("anchor"), g.stacking_index("main")) << c.anchor;
    EXPECT_EQ(g.xid("anchor"), id);
  }
  // Moved over the bar and focused again, the main window stays below it.
  ASSERT_TRUE(g.window("main")->set_position({1500, 0}));
  ASSERT_TRUE(g.window("main")->set_focus());
  EXPECT_TRUE(wait_until([&] { return g.window("main")->is_focused().value(); }));
  EXPECT_GT(g.stacking_index("anchor"), g.stacking_index("main"));
}

TEST(AnchorGui, TheBarOpensItsQuickAccessWindowNextToIt) {
  GuiApp g({"tessaline"});
  ASSERT_TRUE(wait_until([&] { return g.mapped("anchor"); }));
  // The pointer rests on the bar, as its page reports: the window stays open meanwhile.
  ASSERT_TRUE(g.call("anchor_bar_hover", R"({"hovered":true})", "anchor")->ok());
  ASSERT_TRUE(g.call("show_quick_access_window_command", "{}", "anchor")->ok());
  // Its page sizes it for an empty list and the top edge puts it under the bar.
  const ScreenRect shown{1543, 3, 300, 295};
  // The bar fills y 0 to 2, so the window starts at 3. Its x of 1543 is the anchor window's 1693
  // less half its own width of 300.
  EXPECT_TRUE(wait_until([&] {
    return g.shown("anchor-quick-access") && g.geometry("anchor-quick-access") == shown;
  })) << g.geometry("anchor-quick-access");
  g.round_trip("anchor-quick-access"); // its last step, taking the focus, is done
  // The bar was last reported as hovered, so this also shows that the explicit hide works
  // regardless of that.
  ASSERT_TRUE(g.call("hide_anchor_quick_access")->ok());
  EXPECT_TRUE(wait_until([&] { return !g.mapped("anchor-quick-access"); }));
}

} // namespace
