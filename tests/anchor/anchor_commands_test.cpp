/*
 * Runs the anchor window commands through the command fixture and checks what they do to fake
 * windows, to the preferences file and to the answer text. Each test writes preferences if it
 * needs them, creates the window with toggle_anchor_window, then sends further commands and reads
 * the state of the fake. The expected places fit a 1920 by 1080 monitor and a window that reaches
 * 20 pixels beyond the bar on every side.
 */
#include "support/command_fixture.h"

#include <gtest/gtest.h>

using namespace tsl;
using tsl::testing::CommandFixture;
using tsl::testing::FakeWindow;

namespace {

using Shape = std::array<int32_t, 4>;

// The anchor window as create_anchor_window builds it from the stored preferences.
FakeWindow &created_anchor(CommandFixture &f) {
  // The preferences must be written before this call, since the bar is built from them here.
  EXPECT_TRUE(f.call("toggle_anchor_window", R"({"show":true})")->ok());
  EXPECT_TRUE(f.app.windows.count("anchor"));
  // The fixture's app owns the window, so the reference must not outlive the fixture.
  return *f.app.windows.at("anchor");
}

TEST(CreateAnchorWindow, DefaultsGiveTheBarOnTheTopEdge) {
  CommandFixture f;
  FakeWindow &anchor = created_anchor(f);
  const WindowSpec &spec = *anchor.spec;
  EXPECT_EQ(spec.page, "anchor.html");
  EXPECT_EQ(spec.title, "Anchor");
  // The bar is 30 by 3, and the margin of 20 on both sides makes the window 70 by 43.
  EXPECT_EQ(spec.width, 70);
  EXPECT_EQ(spec.height, 43);
  // The bar is centred on 90% of the width: 0.9 * 1920 = 1728, less half of 70, gives 1693.
  EXPECT_EQ(spec.x, 1693);
  // The upper margin lies off the screen, so the bar itself touches the edge at y 0.
  EXPECT_EQ(spec.y, -20);
  EXPECT_TRUE(spec.visible && spec.transparent && spec.always_on_top && spec.skip_taskbar);
  EXPECT_FALSE(spec.decorations || spec.resizable || spec.focused || spec.file_drop);
  // The shape is relative to the window: the bar starts after the margin, at (20, 20).
  EXPECT_EQ(anchor.shape, (Shape{20, 20, 30, 3}));
  EXPECT_EQ(anchor.position, (Point{1693, -20}));
}

TEST(CreateAnchorWindow, SwitchedOffUnreadableAndNoMonitor) {
  {
    CommandFixture f;
    f.write_anchor(R"({"show":false})");
    f.app.all_monitors.clear(); // not asked for when the bar is off
    EXPECT_TRUE(f.call("toggle_anchor_window", R"({"show":true})")->ok());
    EXPECT_FALSE(f.app.windows.count("anchor"));
  }
  {
    CommandFixture f;
    f.write_anchor(R"({"show":"yes","edge":"left"})"); // unparsable: defaults
    FakeWindow &anchor = created_anchor(f);
    // The left edge in the file is valid by itself, but it is dropped together with the bad
    // "show"; a left bar would sit at x -20.
    EXPECT_EQ(anchor.position, (Point{1693, -20}));
  }
  {
    CommandFixture f;
    // With no preferences stored the bar is on by default, so here the missing monitor does
    // matter.
    f.app.all_monitors.clear();
    auto r = f.call("toggle_anchor_window", R"({"show":true})");
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->text(), "No primary monitor found");
  }
}

TEST(UpdateAnchorWindow, EveryEdgeStoresAndPlaces) {
  struct Case {
    std::string args;
    Point position;
    Size size;
    Shape shape;
    std::string stored_edge;
    double stored_position;
  };
  // Left and right swap the window's sides to 43 by 70. The bottom y is 1080 - 43 + 20 = 1057, and
  // the right x is 1920 - 43 + 20 = 1897. Percentages are limited to 0..1 before they are stored,
  // so 1.5 is saved as 1 and gives x = 1920 - 70 = 1850. Edge names are case-sensitive: "Left" is
  // placed like the top edge, yet stored as it was written.
  const Case cases[] = {
      {R"({"positionPercent":0.9,"edge":"top"})",
       {1693, -20},
       {70, 43},
       {20, 20, 30, 3},
       "top",
       0.9},
      {R"({"positionPercent":0.9,"edge":"bottom"})",
       {1693, 1057},
       {70, 43},
       {20, 20, 30, 3},
       "bottom",
       0.9},
      {R"({"positionPercent":0.5,"edge":"left"})",
       {-20, 505},
       {43, 70},
       {20, 20, 3, 30},
       "left",
       0.5},
      {R"({"positionPercent":0.9,"edge":"right"})",
       {1897, 937},
       {43, 70},
       {20, 20, 3, 30},
       "right",
       0.9},
      {R"({"positionPercent":1.5,"edge":"top"})", {1850, -20}, {70, 43}, {20, 20, 30, 3}, "top", 1},
      {R"({"positionPercent":-0.2,"edge":"bottom"})",
       {0, 1057},
       {70, 43},
       {20, 20, 30, 3},
       "bottom",
       0},
      {R"({"positionPercent":0.5,"edge":"Left"})",
       {925, -20},
       {70, 43},
       {20, 20, 30, 3},
       "Left",
       0.5},
  };
  for (const auto &c : cases) {
    // A new fixture for each row keeps one row's stored edge from deciding how the next window is
    // created.
    CommandFixture f;
    FakeWindow &anchor = created_anchor(f);
    auto r = f.call("update_anchor_window", c.args, "anchor");
    ASSERT_TRUE(r->ok()) << r->text();
    EXPECT_EQ(r->text(), "null");
    EXPECT_EQ(anchor.position, c.position) << c.args;
    EXPECT_EQ(anchor.size, c.size) << c.args;
    EXPECT_EQ(anchor.shape, c.shape) << c.args;
    // The file is read back, which shows that the values were saved and not only applied to the
    // window.
    auto stored = json::parse(f.read_preferences());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("anchor")->find("edge")->as_string(), c.stored_edge);
    EXPECT_EQ(stored->find("anchor")->find("positionPercent")->as_double(), c.stored_position);
  }
}

TEST(UpdateAnchorWindow, WritesWithoutWindowAndKeepsAnUnreadableFile) {
  CommandFixture f;
  // No window exists here: the command still succeeds and stores the values for the next creation.
  EXPECT_TRUE(f.call("update_anchor_window", R"({"positionPercent":0.2,"edge":"left"})")->ok());
  EXPECT_NE(f.read_preferences().find("\"left\""), std::string::npos);

  // A preferences file that exists but cannot be read is neither replaced nor moved past.
  CommandFixture g;
  // A directory at the file's path exists but cannot be read as a file, which sets it apart from a
  // missing file.
  std::filesystem::create_directory(g.preferences());
  FakeWindow &anchor = created_anchor(g);
  // Creation leaves operations of its own; clearing them makes the check below speak only of the
  // update.
  anchor.operations.clear();
  auto r = g.call("update_anchor_window", R"({"positionPercent":0.2,"edge":"left"})");
  EXPECT_FALSE(r->ok());
  EXPECT_EQ(r->text().rfind("Failed to read preferences file: ", 0), 0u) << r->text();
  EXPECT_TRUE(std::filesystem::is_directory(g.preferences()));
  EXPECT_TRUE(anchor.operations.empty());

  // The file is still unreadable, yet the answer names the missing argument: arguments are checked
  // before preferences are read.
  auto bad = g.call("update_anchor_window", R"({"edge":"left"})");
  EXPECT_EQ(bad->text(),
            "invalid args `positionPercent` for command `update_anchor_window`: command "
            "update_anchor_window missing required key positionPercent")
      << bad->text();
}

TEST(UpdateAnchorSize, ResizesWithoutStoringAndGivesTheFocusBack) {
  CommandFixture f;
  f.write_anchor(R"({"edge":"right","positionPercent":0.5})");
  FakeWindow &anchor = created_anchor(f);
  FakeWindow &qa = f.app.add_window("anchor-quick-access");
  // The focus is set before the call, since the command must find this window focused to hand the
  // focus back.
  qa.focused = true;
  const std::string before = f.read_preferences();
  auto r = f.call("update_anchor_size", R"({"width":100,"height":8})", "anchor-quick-access");
  ASSERT_TRUE(r->ok()) << r->text();
  // On the right edge the length of 100 runs downwards: 8 + 40 = 48 wide and 100 + 40 = 140 high.
  // The place follows from the new size: x = 1920 - 48 + 20 = 1892 and y = 540 - 70 = 470.
  EXPECT_EQ(anchor.size, (Size{48, 140}));
  EXPECT_EQ(anchor.position, (Point{1892, 470}));
  EXPECT_EQ(anchor.shape, (Shape{20, 20, 8, 100}));
  EXPECT_EQ(qa.operations.back(), "focus");
  EXPECT_EQ(f.read_preferences(), before);
}

TEST(AnchorScripts, ColourAndRainbowReachThePage) {
  CommandFixture f;
  // Without the window there is nothing to do.
  EXPECT_EQ(f.call("update_anchor_color", R"({"color":"red"})")->text(), "null");
  FakeWindow &anchor = created_anchor(f);
  // After JSON decoding the colour holds a bare quote and a backslash. The script must escape both
  // again, or the quote would end its string literal early.
  ASSERT_TRUE(f.call("update_anchor_color", R"({"color":"a\"b\\c</script>"})")->ok());
  EXPECT_NE(anchor.scripts.back().find(R"(var c="a\"b\\c</script>")"), std::string::npos)
      << anchor.scripts.back();
  ASSERT_TRUE(f.call("trigger_anchor_rainbow")->ok());
  // Reading offsetWidth makes the browser lay out the page, which lets a CSS animation start again
  // when its class is put back.
  EXPECT_NE(anchor.scripts.back().find("void el.offsetWidth"), std::string::npos);
  ASSERT_TRUE(f.call("stop_anchor_rainbow")->ok());
  EXPECT_NE(anchor.scripts.back().find("Rainbow class removed"), std::string::npos);

  // From here the fake page refuses scripts, and each command must put its own prefix before the
  // same cause.
  anchor.failure = "page gone";
  EXPECT_EQ(f.call("update_anchor_color", R"({"color":"red"})")->text(),
            "Failed to update anchor color: page gone");
  EXPECT_EQ(f.call("trigger_anchor_rainbow")->text(),
            "Failed to trigger rainbow animation: page gone");
  EXPECT_EQ(f.call("stop_anchor_rainbow")->text(), "Failed to stop rainbow animation: page gone");
}

TEST(ToggleAndReposition, SameWindowShownAgainAndPlacedBack) {
  CommandFixture f;
  EXPECT_EQ(f.call("toggle_anchor_window", R"({"show":false})")->text(), "null");
  FakeWindow &anchor = created_anchor(f);
  ASSERT_TRUE(f.call("toggle_anchor_window", R"({"show":false})")->ok());
  EXPECT_FALSE(anchor.visible);
  ASSERT_TRUE(f.call("toggle_anchor_window", R"({"show":true})")->ok());
  EXPECT_TRUE(anchor.visible);
  // The same address shows that hiding kept the window and that showing it did not build a second
  // one.
  EXPECT_EQ(&anchor, f.app.windows.at("anchor").get());

  // Values that no edge would give, so any change made by the command shows.
  anchor.position = {5, 5};
  anchor.size = {999, 999};
  ASSERT_TRUE(f.call("reposition_anchor_window")->ok());
  EXPECT_EQ(anchor.position, (Point{1693, -20}));
  EXPECT_EQ(anchor.size, (Size{999, 999})); // the size is left alone

  // Once the bar is switched off in the preferences, repositioning succeeds but leaves the
  // existing window where it is.
  f.write_anchor(R"({"show":false})");
  anchor.position = {5, 5};
  ASSERT_TRUE(f.call("reposition_anchor_window")->ok());
  EXPECT_EQ(anchor.position, (Point{5, 5}));
}

} // namespace
