/*
 * Prepares the machine and the records on disk for tests that run widgets, then acts on the page
 * and reads it back. The readers run a piece of JavaScript in the window and put its JSON answer
 * through parsed, so no answer, text that does not parse and a value of the wrong type all end as
 * an empty result. They keep nothing between calls, so a test can poll them until the page has
 * caught up. Clicks go through the X server instead, at screen coordinates worked out from the
 * element's rectangle.
 */
#include "gui/widget_runs_support.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tsl::gui {

namespace fs = std::filesystem;

namespace {

// Where a tool would be found on the machine's own PATH (absolute entries only).
std::optional<fs::path> system_tool(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The bound includes list.size() so that the piece after the last colon is looked at too: for
  // "/a:/b" the pieces start at 0 and 3, then start becomes 6, past the size of 5, and the loop
  // ends.
  while (start <= list.size()) {
    auto end = list.find(':', start);
    if (end == std::string::npos)
      end = list.size();
    fs::path candidate = fs::path(list.substr(start, end - start)) / name;
    start = end + 1;
    std::error_code ec;
    // An empty or relative piece of PATH gives a relative candidate, which is passed over; the
    // error_code overload reports a failed lookup without throwing.
    if (candidate.is_absolute() && fs::is_regular_file(candidate, ec) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

std::optional<json::Value> parsed(const std::optional<std::string> &text) {
  if (!text)
    return std::nullopt;
  auto value = json::parse(*text, json::Mode::Arguments);
  if (!value)
    return std::nullopt;
  return std::move(value).value();
}

} // namespace

StandInPath::StandInPath(const std::vector<std::string> &tools) {
  const char *old = std::getenv("PATH");
  // Stays empty when PATH was not set, so the destructor can unset it again rather than leave an
  // empty one.
  if (old)
    m_saved = old;
  fs::create_directories(m_dir.path() / "stand-ins");
  fs::create_directories(m_dir.path() / "tools");
  for (const auto &tool : tools) {
    // The lookup needs the machine's PATH, so all links are made before setenv below replaces it.
    auto found = system_tool(tool);
    if (!found) {
      ADD_FAILURE() << "the test needs " << tool << " on the machine";
      continue;
    }
    fs::create_symlink(*found, m_dir.path() / "tools" / tool);
  }
  auto path = (m_dir.path() / "stand-ins").string() + ":" + (m_dir.path() / "tools").string();
  setenv("PATH", path.c_str(), 1);
}

StandInPath::~StandInPath() {
  if (m_saved)
    setenv("PATH", m_saved->c_str(), 1);
  else
    unsetenv("PATH");
}

void StandInPath::add_script(const std::string &name, const std::string &text) const {
  auto file = m_dir.path() / "stand-ins" / name;
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the file is made executable.
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_all);
}

void seed_run_workspace(const PrivateHome &home, const std::string &widgets_json, bool anchor_bar) {
  const auto data = home.data_dir();
  fs::create_directories(data / "workspaces");
  std::ofstream(data / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": )"
      << (anchor_bar ? "true" : "false") << "}}";
  std::ofstream(data / "workspaces" / "ws-runs.json")
      << R"({"id": "ws-runs", "name": "Runs", "widgets": [)" << widgets_json
      << R"(], "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1.0}, )"
         R"("createdAt": "2026-01-01T00:00:00.000Z", "updatedAt": "2026-01-01T00:00:00.000Z"})";
}

std::optional<std::string> text_of(desktop::DesktopWindow &window, const std::string &selector) {
  // Quoting turns the selector into a JavaScript literal, so double quotes inside it, as in an
  // attribute selector, do not end it. A missing element answers null and gives none, while an
  // empty one gives an empty string.
  auto value = parsed(run_js(window, "const e = document.querySelector(" + json::quote(selector) +
                                         "); return e ? e.textContent : null;"));
  if (!value || !value->is_string())
    return std::nullopt;
  return value->as_string();
}

std::optional<std::string> style_of(desktop::DesktopWindow &window, const std::string &selector,
                                    const std::string &property) {
  auto value = parsed(run_js(window, "const e = document.querySelector(" + json::quote(selector) +
                                         "); return e ? getComputedStyle(e).getPropertyValue(" +
                                         json::quote(property) + ") : null;"));
  if (!value || !value->is_string())
    return std::nullopt;
  return value->as_string();
}

bool click_on(desktop::DesktopWindow &window, const std::string &selector) {
  auto rect = element_rect(window, selector);
  if (!rect || rect->width <= 0 || rect->height <= 0)
    return false;
  auto centre = to_root(window, *rect).centre();
  x_click(centre.x, centre.y);
  return true;
}

json::Value::Array stored_history(desktop::DesktopWindow &window) {
  auto value = parsed(
      run_js(window, "return JSON.parse(localStorage.getItem('execution_history') ?? '[]');"));
  return value && value->is_array() ? value->as_array() : json::Value::Array{};
}

std::vector<TerminalRow> terminal_rows(desktop::DesktopWindow &window) {
  auto value = parsed(run_js(window, R"(
    return [...document.querySelectorAll(".terminal-window .xterm-rows > div")].map((row) => ({
      text: row.textContent.replace(/\s+$/, ""),
      runs: [...row.querySelectorAll("span")]
        .filter((s) => s.textContent.trim() !== "")
        .map((s) => [s.textContent, getComputedStyle(s).color]),
    }));)"));
  std::vector<TerminalRow> rows;
  if (!value || !value->is_array())
    return rows;
  for (const auto &item : value->as_array()) {
    TerminalRow row;
    row.text = item.find("text")->as_string();
    for (const auto &run : item.find("runs")->as_array())
      row.runs.emplace_back(run.as_array()[0].as_string(), run.as_array()[1].as_string());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<TerminalRow> terminal_row_ending(desktop::DesktopWindow &window,
                                               const std::string &suffix) {
  for (auto &row : terminal_rows(window))
    if (row.text.ends_with(suffix))
      return row;
  return std::nullopt;
}

std::string colour_of_run_ending(const TerminalRow &row, const std::string &suffix) {
  std::string colour;
  for (const auto &[text, css] : row.runs) {
    // For a run of blanks only, find_last_not_of gives npos and adding 1 wraps to 0, so nothing is
    // left; "ab  " gives 1 + 1 = 2 and keeps "ab".
    auto trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
    if (trimmed.ends_with(suffix))
      colour = css;
  }
  return colour;
}

} // namespace tsl::gui
