// The main window's History lists the runs made from the tray's quick-access window: with the
// panel open, opened afterwards, and beside a run of the main window's own made at once after.
#include "gui/quick_access_page.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::quick_access;
using authoring::PageDriver;
namespace el = authoring::el;

namespace {

const std::string tray = "tray-quick-access";

const std::string listed_runs =
    "[...document.querySelectorAll('.history-entry .entry-widget')].map((e) => "
    "e.textContent.trim()).join()";

std::string runs_in_panel(PageDriver &page) {
  return page.js("return " + listed_runs + ";").value_or("<no answer>");
}

// The widget ids of the stored history, newest first, joined with commas.
std::string stored_runs(desktop::DesktopWindow &window) {
  std::string ids;
  for (const auto &entry : stored_history(window)) {
    const auto *id = entry.find("widgetId");
    ids += (ids.empty() ? "" : ",") + (id && id->is_string() ? id->as_string() : "?");
  }
  return ids;
}

// Opens the tray's quick-access window and clicks the widget there.
void run_from_tray(QuickAccessProgram &program, const std::string &widget) {
  program.right_click_tray(1000, 800);
  auto *win = program.wait_shown(tray);
  ASSERT_TRUE(win);
  PageDriver page(*win);
  ASSERT_TRUE(page.wait_until(el::with_text(".shortcut-name", widget)));
  ASSERT_TRUE(page.click(item(widget)));
}

struct HistoryTest : ::testing::Test {
  PrivateHome home;
  StandInPath path{{"sh", "dbus-daemon"}};
  std::optional<QuickAccessProgram> program;
  desktop::DesktopWindow *main = nullptr;
  std::optional<PageDriver> dashboard;

  void SetUp() override {
    seed_quick_access(home, home.path() / "runs", false);
    program.emplace(std::vector<std::string>{"tessaline"});
    main = program->wait_shown("main");
    ASSERT_TRUE(main);
    dashboard.emplace(*main);
    ASSERT_TRUE(dashboard->wait_until(el::css(".widget[data-widget-id='A']")));
  }
  void open_history() {
    ASSERT_TRUE(dashboard->click(el::css("button[title='View Execution History']")));
    ASSERT_TRUE(dashboard->wait_until(el::css(".history-panel")));
  }
};

TEST_F(HistoryTest, TheMainHistoryListsTrayRunsOpenedLaterAndWhileOpen) {
  // Opened after the run: the entry is there.
  ASSERT_NO_FATAL_FAILURE(run_from_tray(*program, "C"));
  ASSERT_TRUE(poll([&] { return stored_runs(*main) == "C"; })) << stored_runs(*main);
  ASSERT_NO_FATAL_FAILURE(open_history());
  EXPECT_TRUE(dashboard->wait_until(listed_runs + " === 'C'")) << runs_in_panel(*dashboard);

  // Open meanwhile: the next run shows within two seconds of being stored, with no click.
  ASSERT_NO_FATAL_FAILURE(run_from_tray(*program, "A"));
  ASSERT_TRUE(poll([&] { return stored_runs(*main) == "A,C"; })) << stored_runs(*main);
  EXPECT_TRUE(dashboard->wait_until(listed_runs + " === 'A,C'", 2s)) << runs_in_panel(*dashboard);
}

TEST_F(HistoryTest, RunsInTheMainWindowAndTheTrayWindowAtOnceAreBothListedAndStored) {
  // The tray's window is loaded once first, so that its run follows the main one at once.
  program->right_click_tray(1000, 800);
  auto *win = program->wait_shown(tray);
  ASSERT_TRUE(win);
  ASSERT_TRUE(PageDriver(*win).wait_until(el::with_text(".shortcut-name", "C")));
  ASSERT_TRUE(dashboard->click(el::css(".widget[data-widget-id='B']")));
  ASSERT_TRUE(poll([&] { return stored_runs(*main) == "B"; })) << stored_runs(*main);
  ASSERT_NO_FATAL_FAILURE(open_history());
  ASSERT_NO_FATAL_FAILURE(run_from_tray(*program, "C"));

  ASSERT_TRUE(poll([&] { return stored_runs(*main) == "C,B"; })) << stored_runs(*main);
  EXPECT_TRUE(dashboard->wait_until(listed_runs + " === 'C,B'", 2s)) << runs_in_panel(*dashboard);
  EXPECT_EQ(stored_runs(*main), "C,B");
}

} // namespace
