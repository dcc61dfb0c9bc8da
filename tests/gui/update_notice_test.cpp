// Updates in the main page: the notice after the automatic check finds a signed release on a local
// HTTPS server (its Install button puts the new executable in place, starts it and ends the
// program), and what the Settings section says when a check fails or the build has no source.
#include "desktop/services/services.h"
#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "gui/x_input.h"
#include "program/startup.h"
#include "support/release_server.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// A second start with the automatic check switched off.
void write_quiet_preferences(const PrivateHome &home) {
  seed_preferences(
      home,
      R"({"show": true, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0})");
}

// Opens Settings at its Update section and presses "Check for updates"; the text the section
// shows under the button once the check has ended, as a JSON string.
std::string check_in_settings(desktop::DesktopWindow &main) {
  EXPECT_TRUE(poll([&] { return x_geometry(main).viewable; }));
  EXPECT_TRUE(poll(
      [&] { return holds(main, "document.querySelector('.settings-button') !== null"); }, 20s));
  click_until(main, ".settings-button", "document.querySelector('.settings-dialog') !== null");
  click_until(main, "[data-section=\"update\"]",
              "document.querySelector('[data-action=\"check\"]') !== null");
  const std::string outcome = "document.querySelector('[data-update=\"check-error\"], "
                              "[data-update=\"not-configured\"]')";
  click_until(main, "[data-action=\"check\"]", outcome + " !== null");
  return run_js(main, "return " + outcome + ".textContent.trim();").value_or("");
}

TEST(UpdateSettings, ARejectedCheckShowsTheUpdatersOwnText) {
  PrivateHome home;
  write_quiet_preferences(home);
  tsl::testing::ReleaseServer release;
  release.server().set("/v/latest.json", {500, "oops", {}});
  auto config = desktop::build_app_context();
  config.updater.endpoints = {release.manifest_url()};
  config.updater.pubkey = release.trusted.config_text();
  config.updater.ca_file = release.ca_file();
  tsl::testing::share_gui_data();
  desktop::Application app(program::make_builder(), std::move(config), {"tessaline"});
  ASSERT_TRUE(app.start());
  auto *main = app.desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  EXPECT_EQ(check_in_settings(*main),
            R"("Error checking for updates: Failed to fetch the update manifest: HTTP 500")");
}

TEST(UpdateSettings, ABuildWithoutAnUpdateSourceSaysSoWithoutAnError) {
  PrivateHome home;
  write_quiet_preferences(home);
  auto config = desktop::build_app_context();
  config.updater.endpoints.clear();
  tsl::testing::share_gui_data();
  desktop::Application app(program::make_builder(), std::move(config), {"tessaline"});
  ASSERT_TRUE(app.start());
  auto *main = app.desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  EXPECT_EQ(check_in_settings(*main), R"("Updates are not configured in this build")");
  EXPECT_TRUE(holds(*main, "document.querySelector('[data-update=\"check-error\"]') === null"));
}

TEST(UpdateNotice, AppearsAfterTheAutomaticCheckAndInstallsTheNewVersion) {
  PrivateHome home;
  tsl::testing::ReleaseServer release;
  seed_preferences(
      home,
      R"({"show": true, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0})",
      /*check_for_updates=*/true);
  // The install replaces this stand-in, never the test program; the new version leaves a mark.
  fs::path bin = home.path() / "bin", executable = bin / "tessaline", mark = home.path() / "mark";
  fs::create_directories(bin);
  tsl::testing::write_file(executable, "old");
  fs::path package = release.dir() / "tessaline-1.6.0";
  tsl::testing::write_file(package, "#!/bin/sh\necho \"started $#\" > '" + mark.string() + "'\n");
  release.server().set("/pkg/tessaline-1.6.0", {200, tsl::testing::read_file(package), {}});
  release.publish(
      "1.6.0", release.server().url("/pkg/tessaline-1.6.0"),
      release.sign(package, release.trusted, tsl::testing::ReleaseServer::comment_for("1.6.0")));

  auto builder = program::make_builder();
  builder.register_service(desktop::updater_service(executable));
  auto config = desktop::build_app_context();
  config.updater.endpoints = {release.manifest_url()};
  config.updater.pubkey = release.trusted.config_text();
  config.updater.ca_file = release.ca_file();
  tsl::testing::share_gui_data();
  desktop::Application app(std::move(builder), std::move(config), {"tessaline"});
  auto started = app.start();
  ASSERT_TRUE(started) << started.error();
  auto *main = app.desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));

  // The check waits 20 s after start; then the download and its verification.
  const std::string notice = "document.querySelector('.update-notification')";
  ASSERT_TRUE(poll(
      [&] {
        return holds(*main, notice + "?.textContent.includes("
                                     "'Version 1.6.0 downloaded and ready to install') === true");
      },
      120s))
      << tsl::testing::read_file(home.data_dir() / "preferences.json");
  EXPECT_EQ(release.server().requests("/v/latest.json"), 2) << "one check, one for the download";
  EXPECT_EQ(release.server().requests("/pkg/tessaline-1.6.0"), 1);
  EXPECT_EQ(tsl::testing::read_file(executable), "old")
      << "nothing is installed before the user asks";

  // A window manager may take the first click of a window for itself.
  for (int attempt = 0; attempt < 5 && !app.exit_code(); ++attempt) {
    auto rect = element_rect(*main, ".update-install");
    if (!rect)
      break;
    auto at = to_root(*main, *rect).centre();
    x_click(at.x, at.y);
    poll([&] { return app.exit_code().has_value(); }, 5s);
  }
  ASSERT_TRUE(poll([&] { return app.exit_code().has_value(); }, 30s));
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_EQ(tsl::testing::read_file(executable), tsl::testing::read_file(package));
  EXPECT_TRUE(fs::exists(home.data_dir() / ".window-state.json"));
  EXPECT_TRUE(poll([&] { return tsl::testing::read_file(mark) == "started 0\n"; }, 20s));
}

} // namespace
