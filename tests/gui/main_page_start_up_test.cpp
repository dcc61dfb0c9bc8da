/*
 * Starts the program in a fresh private home with no preferences seeded and checks what that first
 * start leaves on disk. The test polls the two record folders, the preferences and the autostart
 * entry together until all are complete, then compares the maps from the last reading with the two
 * tables of expected records. Each workspace file is also compared as text with a fixture that has
 * been read, adjusted and written again through the records code.
 */
#include "gui/gui_support.h"

#include "records/workspace.h"
#include "json/reader.h"
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, so callers may ask for files the program has
// not written yet.
std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The records of one folder by id, or none while a file is missing or does not parse yet.
std::optional<std::map<std::string, json::Value>> records_in(const fs::path &dir, size_t count) {
  std::map<std::string, json::Value> out;
  std::error_code ec;
  // With the error code a folder that does not exist yet ends the loop at once instead of
  // throwing; the check after the loop turns that into none.
  for (const auto &entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json")
      continue;
    auto parsed = json::parse(read_text(entry.path()), json::Mode::Arguments);
    // A file caught halfway through being written fails here, which makes the caller's poll read
    // the whole folder again.
    if (!parsed)
      return std::nullopt;
    // The key is the file name without its extension, so the record's own id still has to be
    // compared separately.
    out.emplace(entry.path().stem().string(), std::move(parsed).value());
  }
  // The count must match exactly: with two workspaces expected, one file or three both give none,
  // so a surplus record fails the test too.
  if (ec || out.size() != count)
    return std::nullopt;
  return out;
}

// An absent or non-text member gives a marker such as "<missing name>", so a comparison fails with
// the key in its message and an absent member differs from an empty one.
std::string text_of(const json::Value &record, const char *key) {
  const auto *v = record.find(key);
  return v && v->is_string() ? v->as_string() : "<missing " + std::string(key) + ">";
}

bool first_launch_cleared(const fs::path &file) {
  auto parsed = json::parse(read_text(file), json::Mode::Arguments);
  if (!parsed)
    return false;
  // Only an explicit false counts as cleared; an absent member or one of another type keeps the
  // poll waiting.
  const auto *first = parsed->find("firstLaunch");
  return first && first->is_bool() && !first->as_bool();
}

// What the page tests' hand-written example fixtures say of each record, and the commands that
// start with bash on this platform.
struct ExpectedWorkspace {
  const char *id, *name;
  size_t widgets;
  // Ids of the widgets whose command must change from "powershell" to "bash".
  std::set<std::string> bash_commands;
};
const ExpectedWorkspace example_workspaces[] = {
    {"example-workspace-dev",
     "Example workspace dev",
     34,
     {"cmd-start-backend", "cmd-start-frontend", "cmd-build", "cmd-tests", "cmd-lint", "cmd-fix"}},
    {"example-workspace-gaming",
     "Example Gaming Workspace",
     16,
     {"cmd-launch-game", "cmd-clear-cache"}},
};

// What an example's stored file holds: the example as it came before (the fixture), with bash
// where its commands had "powershell" and the import time for its dates.
std::string file_as_before_but_bash(const ExpectedWorkspace &example, const json::Value &stored) {
  auto before = records::read_workspace(
      read_text(fs::path(EXAMPLES_FIXTURE_DIR) / (std::string(example.id) + ".json")));
  // The error text goes back in place of the file, so the caller's comparison fails and shows it.
  if (!before)
    return before.error();
  std::set<std::string> changed;
  for (auto &widget : before->widgets) {
    auto *command = widget.action
                        ? std::get_if<records::WidgetAction::Command>(&widget.action->variant)
                        : nullptr;
    // A "powershell" command that is not listed keeps its shell in the expected text, so a stored
    // file that changed it would differ.
    if (command && command->shell == "powershell" && example.bash_commands.count(widget.id)) {
      command->shell = "bash";
      changed.insert(widget.id);
    }
  }
  // Catches a listed id that the fixture lacks or that does not hold a "powershell" command there.
  EXPECT_EQ(changed, example.bash_commands);
  // The dates differ with each run, so they are taken from the stored record and the comparison
  // says nothing about them.
  before->createdAt = text_of(stored, "createdAt");
  before->updatedAt = text_of(stored, "updatedAt");
  return records::write_workspace_pretty(*before);
}

struct ExpectedTemplate {
  // An empty name in the table means the member is stored as empty text, not left out.
  const char *id, *slug, *name;
};
const ExpectedTemplate example_templates[] = {
    {"001-template-title", "title", "Title"},
    {"002-template-panel", "panel", ""},
    {"003-example-template-button-primary", "button-primary", "Button (Primary)"},
    {"004-example-template-http-monitor", "http-monitor", ""},
    {"005-example-template-command", "command-button", "Command Button"},
    {"006-example-template-file-opener", "file-opener", "File Opener"},
};

TEST(MainPage, FirstStartStoresTheExamplesTurnsOnLaunchAtLoginAndClearsFirstLaunch) {
  // Declared before the app so that it is destroyed after it, as in every test here.
  PrivateHome home;
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(wait_for_page(*main));

  const auto data = home.data_dir();
  const auto entry = home.config_home() / "autostart" / "Tessaline.desktop";
  // Kept outside the poll because the checks below use the reading that ended it.
  std::optional<std::map<std::string, json::Value>> workspaces, templates;
  // firstLaunch is written by a throttled save, some seconds after the examples.
  ASSERT_TRUE(poll(
      [&] {
        workspaces = records_in(data / "workspaces", std::size(example_workspaces));
        templates = records_in(data / "templates", std::size(example_templates));
        return workspaces && templates && first_launch_cleared(data / "preferences.json") &&
               fs::exists(entry);
      },
      30s))
      << "workspaces " << workspaces.has_value() << ", templates " << templates.has_value()
      << ", preferences " << read_text(data / "preferences.json") << ", autostart "
      << fs::exists(entry);

  for (const auto &expected : example_workspaces) {
    SCOPED_TRACE(expected.id);
    auto found = workspaces->find(expected.id);
    ASSERT_NE(found, workspaces->end());
    const auto &w = found->second;
    EXPECT_EQ(text_of(w, "id"), expected.id);
    EXPECT_EQ(text_of(w, "name"), expected.name);
    ASSERT_TRUE(w.find("widgets") && w.find("widgets")->is_array());
    EXPECT_EQ(w.find("widgets")->as_array().size(), expected.widgets);
    const auto *layout = w.find("layout");
    ASSERT_TRUE(layout && layout->is_object());
    EXPECT_EQ(text_of(*layout, "type"), "grid");
    EXPECT_EQ(layout->find("gridSize")->as_double(), 20);
    EXPECT_TRUE(layout->find("snapToGrid")->as_bool());
    EXPECT_EQ(read_text(data / "workspaces" / (std::string(expected.id) + ".json")),
              file_as_before_but_bash(expected, w));
  }
  for (const auto &expected : example_templates) {
    SCOPED_TRACE(expected.id);
    auto found = templates->find(expected.id);
    ASSERT_NE(found, templates->end());
    EXPECT_EQ(text_of(found->second, "id"), expected.id);
    EXPECT_EQ(text_of(found->second, "slug"), expected.slug);
    EXPECT_EQ(text_of(found->second, "name"), expected.name);
  }
  // The program runs inside the test's own process, so the entry must name the test binary. The
  // line breaks around the searched text pin the whole Exec line, arguments included.
  auto exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_NE(read_text(entry).find("\nExec=\"" + exe + "\" \"--autostart\"\n"), std::string::npos);
  // The page's frame is in place around the stores.
  EXPECT_TRUE(poll([&] {
    return run_js(*main, "return document.querySelector('.app-container') !== null;") == "true";
  }));
}

} // namespace
