#include "gui/gui_support.h"
#include "tray/tray_icon_image.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;

namespace {

TEST(StartUp, MainWindowShowsOurPageAt800By600) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
  auto g = x_geometry(*main);
  EXPECT_EQ(g.width, 800u);
  EXPECT_EQ(g.height, 600u);
  EXPECT_FALSE(g.has_state("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(poll([&] { return is_active(*main); }));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main->web_view())),
            "tessaline://localhost/index.html");
  EXPECT_EQ(run_js(*main, "return window.__TESSALINE__.windowLabel;"), "\"main\"");
  EXPECT_EQ(run_js(*main, "return document.getElementById('app') !== null;"), "true");
}

// The window's icon is the program's own picture, the one the menus show, as the build rendered
// it: four coloured squares with a clear gap between them, not the tray's picture.
TEST(StartUp, MainWindowHasTheProgramsIconAt32By32) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
  auto argb = [](const auto &rgba) {
    std::vector<uint32_t> out = {32, 32};
    for (size_t i = 0; i < rgba.size(); i += 4)
      out.push_back(uint32_t(rgba[i + 3]) << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    return out;
  };
  const auto icon = x_icon(*main);
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_TRUE(icon == argb(app->config().window_icon));
  EXPECT_FALSE(icon == argb(tray::TRAY_ICON_RGBA));
  auto pixel = [&](int x, int y) { return icon[2 + y * 32 + x]; };
  EXPECT_EQ(pixel(8, 8), 0xff3b82f6u);
  EXPECT_EQ(pixel(24, 8), 0xff8b5cf6u);
  EXPECT_EQ(pixel(8, 24), 0xff10b981u);
  EXPECT_EQ(pixel(24, 24), 0xfff59e0bu);
  EXPECT_EQ(pixel(16, 16) >> 24, 0u);
  EXPECT_EQ(pixel(0, 0) >> 24, 0u);
}

TEST(StartUp, AutostartLeavesMainHiddenAndOffTheTaskbar) {
  PrivateHome home;
  auto app = start_app({"tessaline", "--autostart"});
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  settle(300ms);
  EXPECT_FALSE(x_geometry(*main).viewable);
  EXPECT_EQ(main->is_visible().value(), false);
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(main->gtk_window()));
}

TEST(StartUp, PagesAndAssetsAreServedWithFallbacks) {
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  // Every stylesheet and module of the page loaded from our scheme.
  auto loaded = run_js(
      *main, "return performance.getEntriesByType('resource').every(e => "
             "e.name.startsWith('tessaline://localhost/')) && document.styleSheets.length > 0;");
  EXPECT_EQ(loaded, "true");
  struct Case {
    const char *path;
    const char *title_of; // the page that answers
  };
  for (auto [path, expected] :
       {Case{"/tray", "/tray.html"}, Case{"/", "/index.html"}, Case{"/TRAY.HTML", "/index.html"},
        Case{"/no/such/thing", "/index.html"}}) {
    SCOPED_TRACE(path);
    auto a =
        run_js(*main, "const r = await fetch(" + json::quote(path) + "); return await r.text();");
    auto b = run_js(*main,
                    "const r = await fetch(" + json::quote(expected) + "); return await r.text();");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
  }
  auto type =
      run_js(*main, "const r = await fetch('/index.html'); return r.headers.get('content-type');");
  EXPECT_EQ(type, "\"text/html\"");
}

TEST(StartUp, LaunchAtLoginEntryRunsUsWithAutostartOnly) {
  PrivateHome home;
  // Not a first start, so the main page leaves launch at login as it is.
  std::filesystem::create_directories(home.data_dir());
  std::ofstream(home.data_dir() / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
      << R"("checkForUpdatesAutomatically": false, "lastUpdateCheck": null})";
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  EXPECT_EQ(invoke(*main, "plugin:autostart|is_enabled").value, "false");
  ASSERT_TRUE(invoke(*main, "plugin:autostart|enable").ok);
  EXPECT_EQ(invoke(*main, "plugin:autostart|is_enabled").value, "true");
  auto entry = home.config_home() / "autostart" / "Tessaline.desktop";
  std::ifstream in(entry);
  std::string text(std::istreambuf_iterator<char>(in), {});
  auto exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(text.find("\nExec=\"" + exe + "\" \"--autostart\"\n"), std::string::npos) << text;
  ASSERT_TRUE(invoke(*main, "plugin:autostart|disable").ok);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(invoke(*main, "plugin:autostart|is_enabled").value, "false");
}

} // namespace
