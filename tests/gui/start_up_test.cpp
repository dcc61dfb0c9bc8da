#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "tray/tray_icon_image.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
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

std::string hex(const GdkRGBA &c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", int(c.red * 255 + 0.5),
                int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5));
  return text;
}

// What the window shows where its page has not drawn: the web view's background and, before the
// web view has drawn at all, the window's own.
std::pair<std::string, std::string> first_colours(desktop::DesktopWindow &w) {
  GdkRGBA view;
  webkit_web_view_get_background_color(w.web_view(), &view);
  GValue value = G_VALUE_INIT;
  gtk_style_context_get_property(gtk_widget_get_style_context(GTK_WIDGET(w.gtk_window())),
                                 "background-color", GTK_STATE_FLAG_NORMAL, &value);
  std::string window = hex(*static_cast<const GdkRGBA *>(g_value_get_boxed(&value)));
  g_value_unset(&value);
  return {hex(view), window};
}

void write_file(const std::filesystem::path &file, const std::string &text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The one workspace "w", of these widgets (the JSON of each, joined).
void write_workspace(const PrivateHome &home, const std::string &widgets) {
  write_file(home.data_dir() / "workspaces" / "w.json",
             R"({"id": "w", "name": "W", "widgets": [)" + widgets + R"(],
      "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1.0},
      "createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})");
}

// The window takes the active theme's background before the page has drawn, as the page will
// paint it: a built-in theme, a stored one, and the first built-in one for an unknown id; the
// page is told the theme's id with it.
TEST(StartUp, MainWindowShowsTheActiveThemesBackgroundBeforeItsPage) {
  const char *colours = R"("bgSecondary": "#111111", "bgTertiary": "#222222", "bgHover": "#333333",
    "textPrimary": "#444444", "textSecondary": "#555555", "textTertiary": "#666666",
    "borderColor": "#777777", "accentPrimary": "#888888", "accentSecondary": "#999999",
    "success": "#aaaaaa", "warning": "#bbbbbb", "error": "#cccccc", "info": "#dddddd",
    "shadowMd": null, "shadowLg": null)";
  const std::string stored = std::string(R"([{"id": "mine", "name": "Mine", "description": null,
    "colors": {"bgPrimary": "#123456", )") +
                             colours + R"(}, "isBuiltIn": null,
    "createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"}])";
  struct Case {
    const char *active; // the text of the active theme's file, if any
    const char *background;
    const char *id; // the active theme's, as the page is told it
  };
  for (auto [active, background, id] :
       {Case{nullptr, "#ffffff", "theme-light"}, Case{"theme-dark", "#1f2937", "theme-dark"},
        Case{" theme-ember\n", "#1a0f0a", "theme-ember"}, Case{"mine", "#123456", "mine"},
        Case{"gone", "#ffffff", "gone"}}) {
    SCOPED_TRACE(active ? active : "no active theme");
    PrivateHome home;
    write_file(home.data_dir() / "themes" / "themes.json", stored);
    if (active)
      write_file(home.data_dir() / "themes" / "active-theme.txt", active);
    auto app = start_app();
    auto *main = app->desktop_window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(first_colours(*main),
              std::make_pair(std::string(background), std::string(background)));
    // The page is told which theme that background is of, before its own scripts run.
    ASSERT_TRUE(wait_for_page(*main));
    EXPECT_EQ(run_js(*main, "return window.__TESSALINE_THEME__;"),
              R"({"id":")" + std::string(id) + R"(","background":")" + background + R"("})");
  }
}

// A pixel of the window as the X server has it, if the window is mapped.
std::optional<std::string> window_pixel(desktop::DesktopWindow &w, int x, int y) {
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  if (!gdk || !gdk_window_is_viewable(gdk))
    return std::nullopt;
  GdkPixbuf *pixel = gdk_pixbuf_get_from_window(gdk, x, y, 1, 1);
  if (!pixel)
    return std::nullopt;
  const guchar *rgb = gdk_pixbuf_get_pixels(pixel);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  g_object_unref(pixel);
  return text;
}

// With a dark theme, the page loaded again shows the theme's background in every frame until its
// widgets are there, never the light colours of the style sheet: as at a second start, with the
// colours remembered in browser storage, and without them, as the native side knows them.
TEST(StartUp, ADarkThemesPageShowsNoLightFrameWhileItStarts) {
  for (bool remembered : {true, false}) {
    SCOPED_TRACE(remembered ? "colours remembered" : "no colours remembered");
    PrivateHome home;
    seed_preferences(home, R"({"show": false})");
    write_file(home.data_dir() / "themes" / "active-theme.txt", "theme-dark");
    write_workspace(home, R"({"id": "a", "name": "A",
      "appearance": {"color": "#ffffff", "backgroundColor": "#336699", "width": 60, "height": 30},
      "position": {"x": 10, "y": 10}, "action": {"type": "none"}})");
    auto app = start_app();
    auto *main = app->desktop_window("main");
    ASSERT_TRUE(wait_for_page(*main));
    const std::string ready =
        "document.querySelector('.app-container:not(.starting) .widget') !== null && "
        "getComputedStyle(document.body).backgroundColor === 'rgb(31, 41, 55)'";
    ASSERT_TRUE(poll([&] { return holds(*main, ready); }));
    ASSERT_TRUE(poll([&] { return window_pixel(*main, 700, 500) == "#1f2937"; }));
    if (!remembered) {
      ASSERT_TRUE(run_js(*main, "localStorage.clear(); return 'ok';"));
    }

    webkit_web_view_reload(main->web_view());
    std::vector<std::string> seen;
    ASSERT_TRUE(poll([&] {
      if (auto pixel = window_pixel(*main, 700, 500);
          pixel && (seen.empty() || seen.back() != *pixel))
        seen.push_back(*pixel);
      return !webkit_web_view_is_loading(main->web_view()) && holds(*main, ready);
    }));
    for (const auto &pixel : seen)
      EXPECT_EQ(pixel, "#1f2937") << "the colours shown in turn: "
                                  << ::testing::PrintToString(seen);
  }
}

// The page loaded again as at a new start, and shown: its own frame in, with its widgets when it
// has some. The document before is marked, so that it never passes for the new one.
bool reload_until_shown(desktop::DesktopWindow &main) {
  if (!run_js(main, "window.__before_reload = true; return 'ok';"))
    return false;
  webkit_web_view_reload(main.web_view());
  return poll([&] {
    return !webkit_web_view_is_loading(main.web_view()) &&
           holds(main, "!window.__before_reload && "
                       "document.querySelector('#app .app-container:not(.starting)') !== null");
  });
}

// The page keeps the families of its font list that this machine has, and lays its text out
// with them from the next start on: the same text, the same widths, in every size and weight.
TEST(StartUp, ThePageLaysOutWithTheInstalledFamiliesOfItsFontList) {
  PrivateHome home;
  seed_preferences(home, R"({"show": false})");
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return holds(*main, "localStorage.getItem('fontStack') !== null"); }));
  auto kept = run_js(*main, "return localStorage.getItem('fontStack');");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->find("BlinkMacSystemFont"), std::string::npos) << *kept;
  EXPECT_NE(kept->find("sans-serif"), std::string::npos) << *kept;

  // A kept list that is no font-family value is not used: the style sheet's whole list is, and
  // the list is found again. (Each page life writes the list once, at the end of its looking up.)
  ASSERT_TRUE(run_js(*main, "localStorage.setItem('fontStack', 'sans-serif,'); return 'ok';"));
  ASSERT_TRUE(reload_until_shown(*main));
  EXPECT_TRUE(holds(*main, "document.documentElement.style.getPropertyValue('--font-stack') === '' "
                           "&& getComputedStyle(document.body).fontFamily.includes('Cantarell')"));
  ASSERT_TRUE(
      poll([&] { return run_js(*main, "return localStorage.getItem('fontStack');") == kept; }));

  ASSERT_TRUE(reload_until_shown(*main));
  EXPECT_EQ(run_js(*main, "return getComputedStyle(document.body).fontFamily === "
                          "localStorage.getItem('fontStack');"),
            "true");
  // Measured in the page's own fonts: the whole list and the kept one draw alike.
  EXPECT_EQ(run_js(*main, R"JS(
    const full = getComputedStyle(document.documentElement).getPropertyValue('--font-stack-full');
    const kept = localStorage.getItem('fontStack');
    const context = document.createElement('canvas').getContext('2d');
    const differ = [];
    for (const size of [11, 12, 13, 14, 16, 20])
      for (const weight of [400, 500, 600, 700])
        for (const text of ['Edit Run History Settings', 'W 17 ÅÉÎ 0123', 'Здравствуйте']) {
          const width = (list) => {
            context.font = `${weight} ${size}px ${list}`;
            return context.measureText(text).width;
          };
          if (width(full) !== width(kept)) differ.push([size, weight, text]);
        }
    return JSON.stringify(differ);)JS"),
            "\"[]\"");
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
