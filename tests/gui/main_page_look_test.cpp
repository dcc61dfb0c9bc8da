// What a user sees of the real main page, measured in the real web view: nothing drawn outside
// the pane that holds it.
#include "gui/authoring_page_driver.h"
#include "gui/gui_support.h"
#include "gui/settings_page.h"
#include "gui/x_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <gtk/gtk.h>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// A second start, so that no first-start tip stands in the way.
void seed_second_start(const PrivateHome &home) {
  seed_preferences(
      home,
      R"({"show": false, "edge": "top", "positionPercent": 0.9, "color": "", "width": 30.0, "height": 3.0})");
}

// The main page loaded, its window shown and taking the keys.
bool shown_and_active(desktop::DesktopWindow *main) {
  return main && wait_for_page(*main) &&
         poll([&] { return x_geometry(*main).viewable && is_active(*main); });
}

// The labels of the pop-up menu the web view shows now; none while no menu is shown.
std::optional<std::vector<std::string>> shown_menu() {
  std::optional<std::vector<std::string>> labels;
  GList *windows = gtk_window_list_toplevels();
  for (GList *it = windows; it; it = it->next) {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(it->data));
    if (!gtk_widget_get_visible(GTK_WIDGET(it->data)) || !child || !GTK_IS_MENU(child))
      continue;
    labels.emplace();
    GList *items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList *i = items; i; i = i->next)
      if (GTK_IS_MENU_ITEM(i->data) && gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)))
        labels->push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)));
    g_list_free(items);
  }
  g_list_free(windows);
  return labels;
}

bool names(const std::vector<std::string> &labels, const std::string &word) {
  for (const auto &label : labels)
    if (label.find(word) != std::string::npos)
      return true;
  return false;
}

} // namespace

TEST(MainPageLook, HelpTopicsKeepTheirBulletsInsideTheSection) {
  PrivateHome home;
  seed_second_start(home);
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(shown_and_active(main));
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

TEST(MainPageLook, ARightClickOffersNoBrowserNavigationButTextFieldsKeepTheirMenu) {
  PrivateHome home;
  seed_second_start(home);
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(shown_and_active(main));
  authoring::PageDriver page(*main);
  namespace el = authoring::el;
  ASSERT_TRUE(page.wait_until(el::css(".dashboard-container") + " !== null"));

  // An empty workspace opens in edit mode; a user switches to run mode. The mode is read once
  // the frame is shown: until the start-up has made the first workspace, the hidden frame holds
  // run mode, which the start-up then turns to edit mode.
  ASSERT_TRUE(
      page.wait_until(el::css(".app-container:not(.starting) .mode-toggle-btn") + " !== null"));
  if (holds(*main, el::css(".mode-toggle-btn.config-mode") + " !== null")) {
    ASSERT_TRUE(page.click(el::css(".mode-toggle-btn")));
  }
  ASSERT_TRUE(page.wait_until(el::css(".mode-toggle-btn.use-mode") + " !== null"));

  // In run mode the canvas leaves the right button to the web view, which would offer the
  // browser's back, forward, stop and reload.
  ASSERT_TRUE(run_js(*main, "window.__rightClicks = 0; document.addEventListener('contextmenu',"
                            " () => window.__rightClicks++); return true;"));
  // (A window manager may take the first click of a window for itself.)
  bool reached = false;
  for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
    ASSERT_TRUE(page.click(el::css(".dashboard-container"), 3, {40, 40}));
    reached = poll([&] { return holds(*main, "window.__rightClicks > 0"); }, 3s);
  }
  ASSERT_TRUE(reached)
      << run_js(*main, "return document.body.innerText.slice(0, 300);").value_or("");
  settle(1500ms);
  EXPECT_FALSE(shown_menu());

  // A text field's menu stays, without the navigation entries.
  ASSERT_TRUE(page.click(el::css(".mode-toggle-btn")));
  ASSERT_TRUE(page.wait_until(el::css(".toolbar-btn.primary") + " !== null"));
  ASSERT_TRUE(page.click(el::css(".toolbar-btn.primary")));
  ASSERT_TRUE(page.wait_until(el::field("Widget Text") + " !== null"));
  ASSERT_TRUE(page.click(el::field("Widget Text"), 3));
  ASSERT_TRUE(poll([&] { return shown_menu().has_value(); }));
  auto labels = shown_menu().value_or(std::vector<std::string>{});
  EXPECT_TRUE(names(labels, "Paste"));
  EXPECT_FALSE(names(labels, "Reload"));
  EXPECT_FALSE(names(labels, "Back"));
  x_key("Escape");
  EXPECT_TRUE(poll([&] { return !shown_menu(); }));
}
