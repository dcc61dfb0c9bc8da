/*
 * Works the main page from outside: conditions are read through JavaScript, while clicks and wheel
 * turns go to screen coordinates computed from the element's rectangle. Input and effect are not
 * synchronous, so each action is followed by polling the page for its result. The preferences have
 * to be seeded before the program starts, and the dialog opened only after that.
 */
#include "gui/settings_page.h"

#include "gui/x_input.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tsl::gui {

// Only the JSON text "true" counts. A truthy value such as 1 or a script without a result is
// false, so conditions should be comparisons.
bool holds(desktop::DesktopWindow &w, const std::string &condition) {
  return run_js(w, "return " + condition + ";") == "true";
}

// A fatal failure here returns from this function only; the caller goes on unless it checks
// HasFatalFailure. The rectangle is measured anew for each of the five attempts, as the layout may
// have moved.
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

void wheel_into_view(desktop::DesktopWindow &w, const std::string &selector,
                     const std::string &area) {
  // Both selectors land inside single-quoted JavaScript strings, so quotes within them must be
  // double ones.
  const std::string inside = "(() => { const e = document.querySelector('" + selector +
                             "'), a = document.querySelector('" + area +
                             "'); if (!e || !a) return false; const r = e.getBoundingClientRect(), "
                             "b = a.getBoundingClientRect(); return r.top >= b.top && "
                             "r.bottom <= b.bottom; })()";
  // One wheel turn per round, after the check, so scrolling stops once the element is inside.
  bool shown = poll(
      [&] {
        if (holds(w, inside))
          return true;
        auto box = element_rect(w, area);
        if (box) {
          auto at = to_root(w, *box).centre();
          x_wheel(at.x, at.y, Wheel::Down);
        }
        return false;
      },
      20s);
  EXPECT_TRUE(shown) << selector << " never came into view";
}

void seed_preferences(const PrivateHome &home, const std::string &anchor, bool check_for_updates) {
  std::filesystem::create_directories(home.data_dir());
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(home.data_dir() / "preferences.json") << R"({
  "firstLaunch": false,
  "autoStartMonitors": false,
  "anchor": )" << anchor << R"(,
  "showConsole": false,
  "checkForUpdatesAutomatically": )" << (check_for_updates ? "true" : "false")
                                                      << R"(,
  "lastUpdateCheck": null,
  "workspacesOrder": [],
  "workspacesHidden": [],
  "templatesOrder": [],
  "quickAccessOrder": [],
  "helpTooltipsShown": ["mode-toggle"]
}
)";
}

void open_settings(desktop::DesktopWindow &main) {
  // The window must be viewable before the click, which needs a place on the screen.
  ASSERT_TRUE(wait_for_page(main));
  ASSERT_TRUE(poll([&] { return x_geometry(main).viewable; }));
  ASSERT_TRUE(poll(
      [&] { return holds(main, "document.querySelector('.settings-button') !== null"); }, 20s));
  click_until(main, ".settings-button", "document.querySelector('.settings-dialog') !== null");
}

} // namespace tsl::gui
