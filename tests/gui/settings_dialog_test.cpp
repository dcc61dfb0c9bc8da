// The settings dialog in the real main page, driven with the real pointer and keyboard.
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

TEST(SettingsDialog, OpensFromTheTabStripSwitchesLaunchAtLoginAndClosesOnEscape) {
  PrivateHome home;
  fs::create_directories(home.data_dir());
  // A second start: the first one would switch launch at login on by itself.
  std::ofstream(home.data_dir() / "preferences.json") << R"({
  "firstLaunch": false,
  "autoStartMonitors": false,
  "anchor": {"show": true, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0},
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
  const auto entry = home.config_home() / "autostart" / "Tessaline.desktop";

  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
  ASSERT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-button') !== null"); }, 20s));

  click_until(*main, ".settings-button", "document.querySelector('.settings-dialog') !== null");
  const std::string shown = "document.querySelector('.directory-value')?.textContent.trim()";
  EXPECT_TRUE(poll(
      [&] {
        return run_js(*main, "return " + shown + ";") == "\"" + home.data_dir().string() + "\"";
      },
      20s))
      << run_js(*main, "return " + shown + ";").value_or("?");

  const std::string box = "document.querySelector('[data-setting=\"launch-at-login\"]')";
  ASSERT_TRUE(poll([&] { return holds(*main, box + " !== null"); }));
  EXPECT_FALSE(fs::exists(entry));
  click_until(*main, "[data-setting=\"launch-at-login\"]", box + ".checked");
  EXPECT_TRUE(poll([&] { return fs::exists(entry); }, 20s));
  click_until(*main, "[data-setting=\"launch-at-login\"]", "!" + box + ".checked");
  EXPECT_TRUE(poll([&] { return !fs::exists(entry); }, 20s));

  x_key("Escape");
  EXPECT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-dialog') === null"); }, 20s));
}

} // namespace
