// The settings dialog in the real main page, driven with the real pointer and keyboard.
#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "gui/x_input.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

TEST(SettingsDialog, OpensFromTheTabStripSwitchesLaunchAtLoginAndClosesOnEscape) {
  PrivateHome home;
  // The check below that no autostart entry exists yet rests on this record: at a first start the
  // page would switch launch at login on without a click.
  seed_preferences(home, R"({"show": true, "edge": "top", "positionPercent": 0.9, "color": "", )"
                         R"("width": 30.0, "height": 3.0})");
  const auto entry = home.config_home() / "autostart" / "Tessaline.desktop";

  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  open_settings(*main);
  if (HasFatalFailure())
    return;
  const std::string shown = "document.querySelector('.directory-value')?.textContent.trim()";
  // run_js gives back JSON text, so the expected path is put in quotes too. While the dialog has
  // no such element, the `?.` yields undefined and the poll goes on.
  EXPECT_TRUE(poll(
      [&] {
        return run_js(*main, "return " + shown + ";") == "\"" + home.data_dir().string() + "\"";
      },
      20s))
      << run_js(*main, "return " + shown + ";").value_or("?");

  const std::string box = "document.querySelector('[data-setting=\"launch-at-login\"]')";
  ASSERT_TRUE(poll([&] { return holds(*main, box + " !== null"); }));
  EXPECT_FALSE(fs::exists(entry));
  // The box and the file are awaited separately, since the page can show the new state before the
  // entry is written or removed on disk.
  click_until(*main, "[data-setting=\"launch-at-login\"]", box + ".checked");
  EXPECT_TRUE(poll([&] { return fs::exists(entry); }, 20s));
  click_until(*main, "[data-setting=\"launch-at-login\"]", "!" + box + ".checked");
  EXPECT_TRUE(poll([&] { return !fs::exists(entry); }, 20s));

  // Closing takes the dialog out of the document, so hiding it alone would not pass.
  x_key("Escape");
  EXPECT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-dialog') === null"); }, 20s));
}

} // namespace
