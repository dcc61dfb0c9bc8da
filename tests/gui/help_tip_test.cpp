// The first-use help tips in the real main page, with real clicks and an in-app terminal open:
// while a tip shows the page around it keeps working, and one click on "Got it" closes the tip
// and records it, also a click made as the tip appears.
#include "gui/authoring_page_driver.h"
#include "gui/quick_access_page.h"
#include "gui/widget_runs_support.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::gui;
using authoring::PageDriver;
namespace el = authoring::el;

namespace {

std::string command_widget(const std::string &id, int x, int y) {
  return R"({"id": ")" + id + R"(", "name": ")" + id +
         R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#334455", "width": 160, )"
         R"("height": 80}, "action": {"type": "command", "shell": "bash", "command": "echo hi"}, )"
         R"("position": {"x": )" +
         std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}}";
}

std::string terminal_button(const std::string &widget) {
  return el::css("[data-widget-id=" + widget + "] .terminal-button");
}

TEST(HelpTips, OneClickClosesATipOverAnInAppTerminalAndTheRestOfThePageKeepsWorking) {
  PrivateHome home;
  StandInPath path({"bash"});
  // "top" sits above where a terminal opens, so its button stays in reach with one open; "low"
  // lies below the first tip.
  seed_run_workspace(home, command_widget("top", 20, 0) + "," + command_widget("low", 400, 300));
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(main && wait_for_page(*main));
  PageDriver page(*main);
  auto terminals = [&] {
    auto n = page.js("return document.querySelectorAll('.terminal-window').length;");
    return n ? std::stoi(*n) : -1;
  };

  // The Edit/Run tip shows a second after the start; a terminal button outside it still works.
  ASSERT_TRUE(page.wait_until(el::with_text(".help-tooltip-title", "Edit / Run Mode")));
  ASSERT_TRUE(page.click(terminal_button("low")));
  EXPECT_TRUE(poll([&] { return terminals() == 1; })) << terminals() << " terminals";
  ASSERT_TRUE(page.click(el::css(".help-tooltip-button")));
  ASSERT_TRUE(page.wait_until("!document.querySelector('.help-tooltip')"));

  // Resting on a terminal button brings its tip over the open terminal. "Got it" is pressed as
  // soon as it is there, at its upper edge, and let go a moment later: one click.
  ASSERT_TRUE(page.hover(terminal_button("top")));
  std::optional<PageRect> got_it;
  ASSERT_TRUE(
      poll([&] { return (got_it = element_rect(*main, ".help-tooltip-button")).has_value(); }));
  auto at = to_root(*main, *got_it);
  x_press(at.centre().x, at.y + 1);
  auto tip = element_rect(*main, ".help-tooltip");
  auto terminal = element_rect(*main, ".terminal-window");
  ASSERT_TRUE(tip && terminal);
  EXPECT_GT(tip->y + tip->height, terminal->y) << "the tip is not over the terminal";
  EXPECT_GT(tip->x + tip->width, terminal->x) << "the tip is not over the terminal";
  settle(300ms);
  x_release();
  EXPECT_TRUE(page.wait_until("!document.querySelector('.help-tooltip')", 5s))
      << "the tip stayed after one click";
  EXPECT_TRUE(poll([&] {
    return quick_access::stored_preference(home, "helpTooltipsShown") ==
           R"(["mode-toggle","terminal-button"])";
  })) << quick_access::stored_preference(home, "helpTooltipsShown");
  EXPECT_EQ(terminals(), 1);
}

} // namespace
