// The main window's settings dialog and the anchor bar, used as a user does: every click, drag
// and rest of the pointer is a real XTest event.
#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "gui/x_input.h"
#include "support/test_world.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path &file, const std::string &text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The folder opener of this test: the desktop's default handler of folders is a stand-in on the
// test's PATH that writes its arguments into `mark`.
void install_folder_opener(const PrivateHome &home, const fs::path &mark) {
  const auto program = tsl::testing::test_world().standins / "tsl-folder-opener";
  write_text(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + mark.string() + ".tmp'\nmv '" +
                          mark.string() + ".tmp' '" + mark.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  write_text(home.path() / "data/applications/tsl-folder-opener.desktop",
             "[Desktop Entry]\nType=Application\nName=Folder opener\nExec=tsl-folder-opener %f\n"
             "MimeType=inode/directory;\nNoDisplay=true\n");
  write_text(home.config_home() / "mimeapps.list",
             "[Default Applications]\ninode/directory=tsl-folder-opener.desktop\n");
}

// Statistics of `count` clicked widgets, each with its own number of clicks.
void seed_stats(const PrivateHome &home, int count) {
  std::string widgets;
  for (int i = 0; i < count; ++i)
    widgets += std::string(i ? "," : "") + R"({"widgetId":"w)" + std::to_string(i) +
               R"(","start":"2025-01-01T00:00:00Z","last":"2025-01-02T00:00:00Z","nb":)" +
               std::to_string(100 - i) + R"(,"nbMonitor":0})";
  write_text(
      home.data_dir() / "stats.json",
      R"({"widgets":[)" + widgets +
          R"(],"app":{"nbLaunch":3,"nbMaximize":1},"version":1,"lastUpdated":"2025-01-02T00:00:00Z"})");
}

std::string js_text(desktop::DesktopWindow &w, const std::string &expression) {
  return run_js(w, "return " + expression + ";").value_or("<no answer>");
}

TEST(MainWindowSettings, SectionsTheStatisticsListsAndOpeningTheDataDirectory) {
  PrivateHome home;
  seed_preferences(home, R"({"show": false, "edge": "top", "positionPercent": 0.9, "color": "", )"
                         R"("width": 30.0, "height": 3.0})");
  seed_stats(home, 35);
  const auto mark = home.path() / "opened";
  install_folder_opener(home, mark);

  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  open_settings(*main);
  if (HasFatalFailure())
    return;

  struct Section {
    const char *id;
    const char *heading;
  };
  for (auto [id, heading] : {Section{"statistics", "Statistics"}, Section{"update", "Update"},
                             Section{"help", "Help & Support"}, Section{"about", "Tessaline"},
                             Section{"preferences", "Preferences"}}) {
    SCOPED_TRACE(id);
    const std::string item = std::string("[data-section=\"") + id + "\"]";
    click_until(*main, item,
                "document.querySelector('" + item + "').classList.contains('active') && " +
                    "document.querySelector('.settings-content h3')?.textContent.trim() === " +
                    json::quote(heading));
    EXPECT_EQ(js_text(*main, "document.querySelectorAll('.settings-menu-item.active').length"),
              "1");
  }

  // Preferences: "Open" hands the data directory to the desktop's folder opener.
  const std::string shown = "document.querySelector('.directory-value')?.textContent.trim()";
  ASSERT_TRUE(poll([&] { return js_text(*main, shown) == json::quote(home.data_dir().string()); }))
      << js_text(*main, shown);
  auto open = element_rect(*main, ".directory-row .setting-button");
  ASSERT_TRUE(open);
  auto at = to_root(*main, *open).centre();
  x_click(at.x, at.y);
  EXPECT_TRUE(poll([&] { return fs::exists(mark); }, 20s)) << "the opener never ran";
  EXPECT_EQ(read_text(mark), home.data_dir().string() + "\n");

  // Statistics: ten rows first, then twenty more per click until all 35 are shown.
  click_until(*main, "[data-section=\"statistics\"]",
              "document.querySelector('.statistics-panel') !== null");
  const std::string rows = "document.querySelectorAll('[data-list=\"clicked\"] .stats-row').length";
  const std::string more = "[data-list=\"clicked\"] .stats-more";
  ASSERT_TRUE(poll([&] { return js_text(*main, rows) == "10"; })) << js_text(*main, rows);
  EXPECT_EQ(js_text(*main, "document.querySelector('" + more + "').textContent.trim()"),
            "\"Load next 20\"");
  EXPECT_EQ(js_text(*main, "document.querySelector('.stats-row .stats-count').textContent"),
            "\"100\"");
  for (const char *shown_rows : {"30", "35"}) {
    wheel_into_view(*main, more, ".settings-content");
    click_until(*main, more, rows + " === " + shown_rows);
  }
  EXPECT_EQ(js_text(*main, "document.querySelector('" + more + "') === null"), "true");
}

std::string where(desktop::DesktopWindow &w) {
  auto g = x_geometry(w);
  return (g.viewable ? "shown at " : "hidden at ") + std::to_string(g.x) + "," +
         std::to_string(g.y) + " " + std::to_string(g.width) + "x" + std::to_string(g.height);
}

// The stored anchor member of the preferences file, or none when the file does not parse.
std::optional<std::pair<std::string, bool>> stored_anchor(const PrivateHome &home) {
  auto parsed = json::parse(read_text(home.data_dir() / "preferences.json"), json::Mode::Arguments);
  if (!parsed)
    return std::nullopt;
  const auto *anchor = parsed->find("anchor");
  const auto *edge = anchor ? anchor->find("edge") : nullptr;
  const auto *show = anchor ? anchor->find("show") : nullptr;
  if (!edge || !edge->is_string() || !show || !show->is_bool())
    return std::nullopt;
  return std::pair{edge->as_string(), show->as_bool()};
}

TEST(MainWindowSettings, TheAnchorBarDraggedToTheLeftStaysThereThroughTheSwitchAndOpensOnRest) {
  PrivateHome home;
  seed_preferences(home, R"({"show": true, "edge": "top", "positionPercent": 0.5, "color": "", )"
                         R"("width": 30.0, "height": 3.0})");
  auto app = start_app();
  auto *main = app->desktop_window("main");
  auto *anchor = app->desktop_window("anchor");
  ASSERT_TRUE(main && anchor);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(wait_for_page(*anchor));
  const std::string bar = "document.querySelector('.anchor-clickable')";
  ASSERT_TRUE(poll([&] {
    auto g = x_geometry(*anchor);
    return g.viewable && g.width > g.height &&
           holds(*anchor, bar + ".classList.contains('edge-top')");
  }));

  // Press on the bar, drag it across the screen to the left edge's middle, let go.
  auto rect = element_rect(*anchor, ".anchor-clickable");
  ASSERT_TRUE(rect);
  auto from = to_root(*anchor, *rect).centre();
  x_press(from.x, from.y);
  for (RootPoint p : {RootPoint{from.x - 200, 200}, RootPoint{400, 480}, RootPoint{4, 540}})
    x_move(p.x, p.y);
  // The 30 x 3 bar stands upright at the left edge, centred on the pointer's height.
  auto at_left = [&] {
    auto g = x_geometry(*anchor);
    return g.viewable && g.x == -20 && g.y == 505 && g.width == 43 && g.height == 70;
  };
  EXPECT_TRUE(poll(at_left)) << where(*anchor);
  x_release();
  EXPECT_TRUE(poll([&] { return holds(*anchor, bar + ".classList.contains('edge-left')"); }));
  EXPECT_TRUE(poll([&] { return stored_anchor(home) == std::pair{std::string("left"), true}; }));

  // The settings switch hides and shows the bar; the main page's older copy says "top", yet the
  // bar comes back at the left and the file keeps that edge.
  open_settings(*main);
  if (HasFatalFailure())
    return;
  const std::string box = "document.querySelector('[data-setting=\"show-anchor\"]')";
  click_until(*main, "[data-setting=\"show-anchor\"]", "!" + box + ".checked");
  EXPECT_TRUE(poll([&] { return !x_geometry(*anchor).viewable; }));
  EXPECT_TRUE(poll([&] { return stored_anchor(home) == std::pair{std::string("left"), false}; }));
  click_until(*main, "[data-setting=\"show-anchor\"]", box + ".checked");
  EXPECT_TRUE(poll(at_left)) << where(*anchor);
  EXPECT_TRUE(poll([&] { return stored_anchor(home) == std::pair{std::string("left"), true}; }));

  // Resting on the bar opens its quick-access window.
  auto upright = element_rect(*anchor, ".anchor-clickable");
  ASSERT_TRUE(upright);
  auto rest = to_root(*anchor, *upright).centre();
  x_move(rest.x, rest.y);
  EXPECT_TRUE(poll([&] {
    auto *quick = app->desktop_window("anchor-quick-access");
    return quick && x_geometry(*quick).viewable;
  }));
}

} // namespace

TEST(MainWindowClose, WithNoTrayIconAndTheAnchorBarOffClosingMinimizesToTheTaskbar) {
  PrivateHome home;
  // No tray runs beside the test's window manager, and the bar is switched off.
  seed_preferences(home, R"({"show": false, "edge": "top", "positionPercent": 0.9, "color": "", )"
                         R"("width": 30.0, "height": 3.0})");
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable; }));
  // The page's close handling is in place once its start-up has run.
  ASSERT_TRUE(poll(
      [&] { return holds(*main, "document.querySelector('.settings-button') !== null"); }, 20s));
  x_request_close(*main);
  EXPECT_TRUE(poll([&] {
    GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(main->gtk_window()));
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) &&
           x_geometry(*main).has_state("_NET_WM_STATE_HIDDEN");
  })) << where(*main);
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(main->gtk_window()));
  EXPECT_FALSE(x_geometry(*main).has_state("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_EQ(app->desktop_window("main"), main);
  EXPECT_FALSE(app->exit_code());
}

TEST(MainWindowStartUp, PreferencesThatDoNotParseKeepTheStoredExamplesAndLaunchAtLogin) {
  PrivateHome home;
  const auto data = home.data_dir();
  write_text(data / "preferences.json", R"({"firstLaunch": fal)");
  // The user's own edit of an example, and launch at login switched off long ago.
  const std::string edited = R"({"id":"example-workspace-dev","name":"My dev board","widgets":[],)"
                             R"("layout":{"type":"grid","gridSize":20,"snapToGrid":true,"zoom":1},)"
                             R"("monitoringDisabled":false,"createdAt":"2025-01-01T00:00:00Z",)"
                             R"("updatedAt":"2025-01-01T00:00:00Z"})";
  write_text(data / "workspaces/example-workspace-dev.json", edited);

  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));
  // firstLaunch is cleared by a throttled save after the import and the launch-at-login step.
  auto cleared = [&] {
    auto parsed = json::parse(read_text(data / "preferences.json"), json::Mode::Arguments);
    const auto *first = parsed ? parsed->find("firstLaunch") : nullptr;
    return first && first->is_bool() && !first->as_bool();
  };
  ASSERT_TRUE(poll(cleared, 30s)) << read_text(data / "preferences.json");
  EXPECT_TRUE(fs::exists(data / "workspaces/example-workspace-gaming.json"));
  EXPECT_EQ(read_text(data / "workspaces/example-workspace-dev.json"), edited);
  EXPECT_FALSE(fs::exists(home.config_home() / "autostart" / "Tessaline.desktop"));
  // The file that did not parse is kept aside, not lost.
  std::vector<std::string> kept;
  for (const auto &e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("preferences.json.unreadable-", 0) == 0)
      kept.push_back(read_text(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{R"({"firstLaunch": fal)"});
}
