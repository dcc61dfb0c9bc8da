// What the quick-access page tests share: a returning user's records with widgets marked for
// quick access across two workspaces, the real program started beside a tray host of the test's
// own, the tray's right click as that host sends it, and the records read back from their files.
#pragma once

#include "gui/authoring_page_driver.h"
#include "gui/gui_support.h"
#include "gui/widget_runs_support.h"
#include "support/status_notifier_watcher.h"

#include "json/value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tsl::gui::quick_access {

// Workspace "ws-a" (Alpha) holds A and B, "ws-b" (Bravo) an unlisted widget and C: the tray
// lists A, B, C. Each listed widget's command appends its name to `runs_file`.
void seed_quick_access(const PrivateHome &home, const std::filesystem::path &runs_file,
                       bool anchor_shown);

std::optional<json::Value> read_json(const std::filesystem::path &file);
// The quickAccess member of a widget in its workspace file (none while unreadable or absent).
std::optional<bool> quick_access_of(const PrivateHome &home, const std::string &workspace,
                                    const std::string &widget);
// A member of the stored preferences as compact JSON text, or "" while unreadable.
std::string stored_preference(const PrivateHome &home, const std::string &path_in_record);

// The program started over the seeded home with a tray host watching for its item.
class QuickAccessProgram {
public:
  QuickAccessProgram(std::vector<std::string> args);
  desktop::Application &app() { return *m_app; }
  desktop::DesktopWindow *window(const std::string &label) { return m_app->desktop_window(label); }
  // The host's right click on the tray item at a screen point.
  void right_click_tray(int x, int y);
  // Waits until the window exists, its page has loaded and the X server shows it.
  desktop::DesktopWindow *wait_shown(const std::string &label);

private:
  std::unique_ptr<testing::Watcher> m_watcher;
  std::string m_item;
  std::unique_ptr<desktop::Application> m_app;
};

// The names the page lists, in order, joined with commas.
std::string listed_names(authoring::PageDriver &page);

// The page's list item of the widget with that name, or null.
std::string item(const std::string &name);

} // namespace tsl::gui::quick_access
