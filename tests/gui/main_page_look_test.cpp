// What a user sees of the real main page, measured in the real web view: nothing drawn outside
// the pane that holds it.
#include "gui/gui_support.h"
#include "gui/x_input.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

bool holds(desktop::DesktopWindow &w, const std::string &condition) {
  return run_js(w, "return " + condition + ";") == "true";
}

// Clicks the element's centre until the page shows `until` (a window manager may take the first
// click of a window for itself).
void click_until(desktop::DesktopWindow &w, const std::string &selector, const std::string &until) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto rect = element_rect(w, selector);
    ASSERT_TRUE(rect) << selector;
    auto at = to_root(w, *rect).centre();
    x_click(at.x, at.y);
    if (poll([&] { return holds(w, until); }, 3s))
      return;
  }
  FAIL() << "clicking " << selector << " never gave " << until;
}

// A second start, so that no first-start tip stands in the way.
void seed_second_start(const PrivateHome &home) {
  fs::create_directories(home.data_dir());
  std::ofstream(home.data_dir() / "preferences.json") << R"({
  "firstLaunch": false,
  "autoStartMonitors": false,
  "anchor": {"show": false, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0},
  "showConsole": false,
  "checkForUpdatesAutomatically": false,
  "lastUpdateCheck": null,
  "workspacesOrder": [],
  "workspacesHidden": [],
  "templatesOrder": [],
  "quickAccessOrder": [],
  "helpTooltipsShown": ["mode-toggle"]
}
)";
}

} // namespace

TEST(MainPageLook, HelpTopicsKeepTheirBulletsInsideTheSection) {
  PrivateHome home;
  seed_second_start(home);
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
  ASSERT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-button') !== null"); }, 20s));

  click_until(*main, ".settings-button", "document.querySelector('.settings-dialog') !== null");
  click_until(*main, "[data-section=\"help\"]",
              "document.querySelector('.settings-content li') !== null");
  // A bullet is drawn left of its item; the item must leave room for it inside the section.
  const std::string lefts =
      "(() => { const s = document.querySelector('.settings-content .settings-section')"
      ".getBoundingClientRect();"
      " return Array.from(document.querySelectorAll('.settings-content li'))"
      ".map(li => Math.round(li.getBoundingClientRect().left - s.left)); })()";
  EXPECT_TRUE(holds(*main, lefts + ".length === 5 && Math.min(..." + lefts + ") >= 16"))
      << run_js(*main, "return " + lefts + ";").value_or("?");
}
