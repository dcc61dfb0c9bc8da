// Several windows write the one preferences file: a change made in one of them must survive what
// the others, and the anchor bar's own drag, write after it. Driven with the real pointer.
#include "gui/authoring_page_driver.h"
#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "gui/x_input.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// What the file holds now, compact: {"showConsole":true,...}, or the reason it cannot be read.
class PreferencesFile {
public:
  explicit PreferencesFile(fs::path path) : m_path(std::move(path)) {}

  std::string text() const {
    std::ifstream in(m_path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A member's value as compact JSON ("anchor.edge" reaches into the anchor), or "?" when absent.
  std::string member(const std::string &path) const {
    auto parsed = json::parse(text(), json::Mode::Arguments);
    if (!parsed)
      return "?";
    const json::Value *v = &parsed.value();
    for (size_t start = 0; v;) {
      auto dot = path.find('.', start);
      v = v->find(path.substr(start, dot - start));
      if (dot == std::string::npos)
        break;
      start = dot + 1;
    }
    return v ? json::write(*v, json::Writer::Style::Compact) : "?";
  }

private:
  fs::path m_path;
};

// One workspace with three widgets in the quick-access list.
void seed_quick_access(const fs::path &data_dir) {
  fs::create_directories(data_dir / "workspaces");
  std::string widgets;
  for (const char *id : {"qa-one", "qa-two", "qa-three"})
    widgets += std::string(widgets.empty() ? "" : ", ") + R"({"id": ")" + id + R"(", "name": ")" +
               id + R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#336699"}, )" +
               R"("action": {"type": "command", "shell": "bash", "command": "true"}, )" +
               R"("position": {"x": 0, "y": 0}, "quickAccess": true})";
  std::ofstream(data_dir / "workspaces" / "ws-quick.json")
      << R"({"id": "ws-quick", "name": "Quick", "widgets": [)" << widgets
      << R"(], "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1}, )"
      << R"("createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
}

const char *const seeded = R"({
  "firstLaunch": false,
  "autoStartMonitors": false,
  "anchor": {"show": true, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0},
  "showConsole": false,
  "checkForUpdatesAutomatically": false,
  "lastUpdateCheck": null,
  "workspacesOrder": ["ws-quick"],
  "workspacesHidden": [],
  "templatesOrder": [],
  "quickAccessOrder": [],
  "helpTooltipsShown": ["mode-toggle"]
}
)";

TEST(PreferenceMerge, ChangesFromTheMainWindowTheBarAndTheQuickAccessWindowAllStay) {
  PrivateHome home;
  seed_quick_access(home.data_dir());
  std::ofstream(home.data_dir() / "preferences.json") << seeded;
  const PreferencesFile file(home.data_dir() / "preferences.json");

  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return app->desktop_window("anchor") != nullptr; }));
  auto *anchor = app->desktop_window("anchor");
  ASSERT_TRUE(wait_for_page(*anchor));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }, 60s));
  ASSERT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-button') !== null"); }, 20s));

  click_until(*main, ".settings-button", "document.querySelector('.settings-dialog') !== null");
  const std::string console_box = "document.querySelector('[data-setting=\"show-console\"]')";
  ASSERT_TRUE(poll([&] { return holds(*main, console_box + " !== null"); }));
  click_until(*main, "[data-setting=\"show-console\"]", console_box + ".checked");
  ASSERT_TRUE(poll([&] { return file.member("showConsole") == "true"; }, 20s)) << file.text();

  // Drag the bar from the top edge to the middle of the left one: the native side stores it.
  ASSERT_TRUE(poll([&] { return x_geometry(*anchor).viewable; }));
  auto bar = element_rect(*anchor, ".anchor-clickable");
  ASSERT_TRUE(bar);
  x_drag(to_root(*anchor, *bar).centre(), {2, 540});
  // The page reckons the place along the edge from its own idea of the window's position.
  ASSERT_TRUE(poll([&] { return file.member("anchor.edge") == R"("left")"; })) << file.text();
  ASSERT_TRUE(
      poll([&] { return holds(*anchor, "document.querySelector('.edge-left') !== null"); }));
  const std::string place = file.member("anchor.positionPercent");
  EXPECT_NE(place, "0.9");
  EXPECT_TRUE(poll([&] { return x_geometry(*anchor).x == -20; })) << x_geometry(*anchor).x;
  EXPECT_EQ(file.member("showConsole"), "true");

  // The main window's next save still holds the bar's old place in its own copy.
  const std::string monitors_box =
      "document.querySelector('[data-setting=\"auto-start-monitors\"]')";
  click_until(*main, "[data-setting=\"auto-start-monitors\"]", monitors_box + ".checked");
  ASSERT_TRUE(poll([&] { return file.member("autoStartMonitors") == "true"; }, 20s)) << file.text();
  EXPECT_EQ(file.member("anchor.edge"), R"("left")") << file.text();
  EXPECT_EQ(file.member("anchor.positionPercent"), place);
  EXPECT_EQ(file.member("showConsole"), "true");

  // Rest on the bar: its quick-access window opens; reorder its list in edit mode.
  auto bar_now = element_rect(*anchor, ".anchor-clickable");
  ASSERT_TRUE(bar_now);
  const auto rest = to_root(*anchor, *bar_now).centre();
  x_move(rest.x, rest.y);
  ASSERT_TRUE(poll([&] { return app->desktop_window("anchor-quick-access") != nullptr; }));
  auto *quick = app->desktop_window("anchor-quick-access");
  ASSERT_TRUE(wait_for_page(*quick));
  const std::string items = "document.querySelectorAll('.shortcut-item')";
  ASSERT_TRUE(poll([&] {
    return x_geometry(*quick).viewable && holds(*quick, items + ".length === 3");
  })) << run_js(*quick, "return document.body.innerText;").value_or("?");
  click_until(*quick, ".settings-btn", items + "[0].classList.contains('edit-mode')");
  authoring::PageDriver page(*quick);
  ASSERT_TRUE(page.html_drag(items + "[0]", items + "[2]", 0.5, 0.75));
  const std::string reordered = R"(["qa-two","qa-three","qa-one"])";
  ASSERT_TRUE(poll([&] { return file.member("quickAccessOrder") == reordered; })) << file.text();
  EXPECT_EQ(file.member("showConsole"), "true");
  EXPECT_EQ(file.member("autoStartMonitors"), "true");
  EXPECT_EQ(file.member("anchor.edge"), R"("left")");

  // Back in the main window, whose copy still holds the old order. The pointer leaving the
  // quick-access window closes it.
  const auto g = x_geometry(*main);
  x_move(g.x + int(g.width) / 2, g.y + int(g.height) / 2);
  EXPECT_TRUE(poll([&] { return !x_geometry(*quick).viewable; }));
  click_until(*main, "[data-setting=\"show-console\"]", "!" + console_box + ".checked");
  ASSERT_TRUE(poll([&] { return file.member("showConsole") == "false"; }, 20s)) << file.text();
  EXPECT_EQ(file.member("quickAccessOrder"), reordered) << file.text();
  EXPECT_EQ(file.member("anchor.edge"), R"("left")");
  EXPECT_EQ(file.member("autoStartMonitors"), "true");

  // The anchor switch changes only whether the bar is shown: it comes back where it was dragged.
  const std::string anchor_box = "document.querySelector('[data-setting=\"show-anchor\"]')";
  click_until(*main, "[data-setting=\"show-anchor\"]", "!" + anchor_box + ".checked");
  ASSERT_TRUE(poll([&] { return file.member("anchor.show") == "false"; })) << file.text();
  EXPECT_TRUE(poll([&] { return !x_geometry(*anchor).viewable; }));
  click_until(*main, "[data-setting=\"show-anchor\"]", anchor_box + ".checked");
  ASSERT_TRUE(poll([&] { return file.member("anchor.show") == "true"; })) << file.text();
  EXPECT_TRUE(poll([&] { return x_geometry(*anchor).viewable && x_geometry(*anchor).x == -20; }))
      << x_geometry(*anchor).x << "," << x_geometry(*anchor).y;
  EXPECT_EQ(file.member("anchor.edge"), R"("left")");
  EXPECT_EQ(file.member("anchor.positionPercent"), place);
  EXPECT_EQ(file.member("quickAccessOrder"), reordered);
}

} // namespace
