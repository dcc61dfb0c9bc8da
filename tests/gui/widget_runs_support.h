// What the widget-run gui tests share: a PATH of the test's own stand-ins and named tools, the
// records of a main page that opens in run mode on one workspace, and readers of what the page
// shows (texts, colours, the in-app terminal's rows).
#pragma once

#include "gui/gui_support.h"
#include "gui/x_input.h"

#include "json/value.h"

#include <string>
#include <vector>

namespace tsl::gui {

// For the object's life PATH holds only a folder of stand-in scripts and links to the system
// tools named here, so a run finds nothing else the machine has installed.
class StandInPath {
public:
  explicit StandInPath(const std::vector<std::string> &tools);
  ~StandInPath();
  StandInPath(const StandInPath &) = delete;
  StandInPath &operator=(const StandInPath &) = delete;
  // Writes an executable script under this name into the stand-ins' folder.
  void add_script(const std::string &name, const std::string &text) const;

private:
  testing::TempDir m_dir;
  std::optional<std::string> m_saved;
};

// Preferences of a program that has started before (no examples, no update check, the anchor bar
// only when asked for) and one workspace "Runs" holding these widgets (JSON objects,
// comma-separated), which the page then opens in run mode.
void seed_run_workspace(const PrivateHome &home, const std::string &widgets_json,
                        bool anchor_bar = false);

// The text of the first element that matches, or none.
std::optional<std::string> text_of(desktop::DesktopWindow &window, const std::string &selector);
// The computed style property of the first element that matches, or none.
std::optional<std::string> style_of(desktop::DesktopWindow &window, const std::string &selector,
                                    const std::string &property);
// Clicks with the left button in the middle of the first element that matches; false when there
// is none or it has no size.
bool click_on(desktop::DesktopWindow &window, const std::string &selector);

// The stored execution history (browser storage), parsed; an empty list when there is none.
json::Value::Array stored_history(desktop::DesktopWindow &window);

// One row of the in-app terminal as drawn: its text (trailing blanks removed) and the colour of
// each of its non-blank runs of text.
struct TerminalRow {
  std::string text;
  std::vector<std::pair<std::string, std::string>> runs; // text, CSS colour
};
std::vector<TerminalRow> terminal_rows(desktop::DesktopWindow &window);
// The first row whose text ends with `suffix`, or none.
std::optional<TerminalRow> terminal_row_ending(desktop::DesktopWindow &window,
                                               const std::string &suffix);
// The colour of the row's last run whose text ends with `suffix`, or "" when there is none.
std::string colour_of_run_ending(const TerminalRow &row, const std::string &suffix);

} // namespace tsl::gui
