/*
 * Checks that a window's size, position, visibility, maximized, full-screen and decoration state
 * survive from one start of the program to the next. Starts that belong together share one
 * PrivateHome, whose .window-state.json carries the state over. The first start changes a window,
 * waits until capture_state shows the change and calls finish, after which the file is read; the
 * second start compares what the X server shows. One test writes broken files itself in place of a
 * first start.
 */
#include "gui/gui_support.h"

#include "desktop/window_state_file.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tsl;
using namespace tsl::gui;

namespace {

// One run of the program: start, change the main window, wait until the window's own state
// (what is saved) shows the change, end (the state is written then).
template <class Change, class Shows> void run_once(Change change, Shows shows) {
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
  change(*main);
  ASSERT_TRUE(poll([&] { return shows(main->capture_state()); }));
  // The program object goes away when this function returns, so a caller may start the next one
  // straight after.
  app->finish();
}

TEST(WindowState, SizePositionAndVisibilityComeBack) {
  PrivateHome home;
  run_once(
      [](desktop::DesktopWindow &main) {
        ASSERT_TRUE(main.set_size({1000, 700}));
        ASSERT_TRUE(main.set_position({300, 200}));
        ASSERT_TRUE(poll([&] {
          auto g = x_geometry(main);
          // The frame's thickness is taken off because the position asked for is that of the outer
          // corner: with a left border of 4 pixels g.x would be 304, and 304 - 4 = 300.
          return g.width == 1000 && g.x - g.frame_left == 300 && g.y - g.frame_top == 200;
        }));
      },
      [](const desktop::WindowState &s) {
        return s.size == Size{1000, 700} && s.position == Point{300, 200};
      });
  auto states = desktop::read_window_states(home.data_dir() / ".window-state.json");
  // Checked before the lookups below, since [] on a standard map adds a default entry for a
  // missing key.
  ASSERT_EQ(states.count("main"), 1u);
  EXPECT_EQ(states["main"].size, (Size{1000, 700}));
  EXPECT_EQ(states["main"].position, (Point{300, 200}));
  EXPECT_TRUE(states["main"].visible);

  auto app = start_app();
  auto *main = app->desktop_window("main");
  // This start sets no geometry itself, so 1000x700 at 300,200 has to come from what the first one
  // saved; a window without saved state is 800 wide.
  ASSERT_TRUE(poll([&] {
    auto g = x_geometry(*main);
    return g.viewable && g.width == 1000 && g.height == 700 && g.x - g.frame_left == 300 &&
           g.y - g.frame_top == 200;
  })) << x_geometry(*main).x
      << "," << x_geometry(*main).y;
}

TEST(WindowState, MaximizedFullScreenAndDecorationsComeBack) {
  struct Case {
    const char *name;
    void (*apply)(GtkWindow *);
    const char *net_state; // what the X server shows after the restart, or nullptr
    bool decorated;
  };
  const Case cases[] = {
      {"maximized", gtk_window_maximize, "_NET_WM_STATE_MAXIMIZED_VERT", true},
      {"fullscreen", gtk_window_fullscreen, "_NET_WM_STATE_FULLSCREEN", true},
      {"undecorated", [](GtkWindow *w) { gtk_window_set_decorated(w, FALSE); }, nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so no state saved by one case reaches the next.
    PrivateHome home;
    run_once(
        [&](desktop::DesktopWindow &main) {
          c.apply(main.gtk_window());
          if (c.net_state) {
            ASSERT_TRUE(poll([&] { return x_geometry(main).has_state(c.net_state); }));
          }
        },
        [&](const desktop::WindowState &s) {
          // Each flag must match both ways: the maximized case also needs fullscreen to be false
          // and decorated to be true.
          return s.maximized == (std::string(c.name) == "maximized") &&
                 s.fullscreen == (std::string(c.name) == "fullscreen") &&
                 s.decorated == c.decorated;
        });
    auto states = desktop::read_window_states(home.data_dir() / ".window-state.json");
    EXPECT_EQ(states["main"].maximized, std::string(c.name) == "maximized");
    EXPECT_EQ(states["main"].fullscreen, std::string(c.name) == "fullscreen");
    EXPECT_EQ(states["main"].decorated, c.decorated);
    // The normal size is kept, not the maximized one.
    EXPECT_EQ(states["main"].size, (Size{800, 600}));

    auto app = start_app();
    auto *main = app->desktop_window("main");
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
    if (c.net_state) {
      EXPECT_TRUE(poll([&] { return x_geometry(*main).has_state(c.net_state); }));
    } else {
      // Waits until the frame is known, so that the zero below means no frame rather than one not
      // yet reported.
      ASSERT_TRUE(poll([&] { return x_geometry(*main).frame_known; }));
      auto g = x_geometry(*main);
      EXPECT_EQ(g.frame_top + g.frame_left, 0);
      EXPECT_FALSE(gtk_window_get_decorated(main->gtk_window()));
    }
  }
}

TEST(WindowState, HiddenAtTheEndStaysHiddenAtTheNextStart) {
  PrivateHome home;
  run_once(
      [](desktop::DesktopWindow &main) {
        ASSERT_TRUE(invoke(main, "minimize_to_tray").ok);
        ASSERT_TRUE(poll([&] { return !x_geometry(main).viewable; }));
      },
      [](const desktop::WindowState &s) { return !s.visible; });
  EXPECT_FALSE(desktop::read_window_states(home.data_dir() / ".window-state.json")["main"].visible);
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  // Staying hidden cannot be polled for, since the check would pass at once; the pause gives a
  // mistaken show time to appear.
  settle(300ms);
  EXPECT_FALSE(x_geometry(*main).viewable);
  // Brought back from the tray it shows again.
  ASSERT_TRUE(invoke(*main, "show_from_tray").ok);
  EXPECT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
}

TEST(WindowState, AnUnreadableFileStartsAsTheFirstTime) {
  PrivateHome home;
  std::filesystem::create_directories(home.data_dir());
  // Three unusable contents: no valid JSON, JSON with text as the width, and a list in place of
  // the object. The home is shared, so each round overwrites the file that the round before saved
  // at finish.
  for (const char *text : {"{not json", R"({"main": {"width": "wide"}})", "[]"}) {
    SCOPED_TRACE(text);
    std::ofstream(home.data_dir() / ".window-state.json") << text;
    auto app = start_app();
    auto *main = app->desktop_window("main");
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
    EXPECT_EQ(x_geometry(*main).width, 800u);
    app->finish();
    // Finish has replaced the bad text with a file that can be read and holds the main window.
    EXPECT_EQ(desktop::read_window_states(home.data_dir() / ".window-state.json").count("main"),
              1u);
  }
}

} // namespace

namespace {

WindowSpec quick_access(bool visible) {
  WindowSpec spec;
  spec.label = "tray-quick-access";
  // A page that leaves showing to its creator; the quick-access page shows itself.
  spec.page = "index.html";
  spec.title = "Quick Access";
  spec.width = 300;
  spec.height = 200;
  spec.visible = visible;
  return spec;
}

TEST(WindowState, WindowsMadeInCodeGetTheirGeometryButShowOnlyWhenAsked) {
  PrivateHome home;
  {
    // The inner block ends the first program's life before the second start below.
    auto app = start_app();
    ASSERT_TRUE(app->create_window(quick_access(true)));
    auto *quick = app->desktop_window("tray-quick-access");
    ASSERT_TRUE(poll([&] { return x_geometry(*quick).viewable; }));
    // Differs from the 300x200 of the spec, so the second start can tell saved geometry from the
    // geometry asked for in code.
    ASSERT_TRUE(quick->set_size({320, 260}));
    ASSERT_TRUE(quick->set_position({900, 500}));
    ASSERT_TRUE(poll([&] {
      auto g = x_geometry(*quick);
      return g.width == 320 && g.x - g.frame_left == 900 && g.y - g.frame_top == 500;
    }));
    // What is saved is the window's own idea of its geometry, which follows the X server's.
    ASSERT_TRUE(poll([&] {
      auto s = quick->capture_state();
      return s.size == Size{320, 260} && s.position == Point{900, 500};
    }));
    app->finish();
  }
  auto states = desktop::read_window_states(home.data_dir() / ".window-state.json");
  ASSERT_EQ(states.count("tray-quick-access"), 1u);
  EXPECT_TRUE(states["tray-quick-access"].visible);

  auto app = start_app();
  ASSERT_TRUE(app->create_window(quick_access(false)));
  auto *quick = app->desktop_window("tray-quick-access");
  ASSERT_TRUE(wait_for_page(*quick));
  settle(300ms);
  // Saved as visible, yet created hidden: its creator decides.
  EXPECT_FALSE(x_geometry(*quick).viewable);
  ASSERT_TRUE(quick->show());
  EXPECT_TRUE(poll([&] {
    auto g = x_geometry(*quick);
    return g.viewable && g.width == 320 && g.height == 260 && g.x - g.frame_left == 900 &&
           g.y - g.frame_top == 500;
  }));
}

} // namespace
