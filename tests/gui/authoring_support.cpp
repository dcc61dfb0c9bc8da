/*
 * Writes the user's records to disk, runs the program over them and reads the records back. SetUp
 * seeds the home before start launches the program; a test can add its own files between the two.
 * The readers give no value for a missing or unparsable file, which lets the waiting code poll a
 * file while the program is still writing it.
 */
#include "gui/authoring_support.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tsl::gui::authoring {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string &text) { return json::quote(text); }

std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<json::Value> parsed(const std::optional<std::string> &text) {
  if (!text)
    return std::nullopt;
  auto v = json::parse(*text, json::Mode::Arguments);
  if (!v)
    return std::nullopt;
  return std::move(v).value();
}

} // namespace

// The folders come first because ofstream does not create them. The id is both the file name and
// the "id" member, and workspace_file() relies on that name.
void seed_returning_user(const PrivateHome &home, const std::string &workspace_id) {
  const auto data = home.data_dir();
  fs::create_directories(data / "workspaces");
  std::ofstream(data / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": false, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": false}, )"
         R"("helpTooltipsShown": ["welcome-dashboard", "history-panel", "config-mode", )"
         R"("mode-toggle", "quick-access-toggle", "terminal-button"]})";
  std::ofstream(data / "workspaces" / (workspace_id + ".json"))
      << R"({"id": )" << quoted(workspace_id)
      << R"(, "name": "Authoring", "widgets": [], )"
         R"("layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1}, )"
         R"("createdAt": "2024-01-01T00:00:00.000Z", "updatedAt": "2024-01-01T00:00:00.000Z"})";
}

std::optional<json::Value> read_record(const fs::path &file) {
  std::error_code ec;
  if (!fs::exists(file, ec))
    return std::nullopt;
  return parsed(read_text(file));
}

// A missing folder sets ec and gives an empty list instead of throwing. The order of the records
// is whatever the file system gives, so callers should not count on it.
std::vector<json::Value> read_records(const fs::path &dir) {
  std::vector<json::Value> out;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json")
      if (auto r = read_record(entry.path()))
        out.push_back(std::move(*r));
  return out;
}

std::string text_of(const json::Value &record, const std::string &key) {
  const auto *v = record.find(key);
  return v && v->is_string() ? v->as_string() : "<none>";
}

void AuthoringTest::SetUp() { seed_returning_user(home, workspace_id); }

// Each wait builds on the one before: the page has loaded, the window is visible and active so
// that input reaches it, and the workspace is on the canvas.
void AuthoringTest::start() {
  app = start_app();
  main = app->desktop_window("main");
  ASSERT_TRUE(main && wait_for_page(*main));
  page.emplace(*main);
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }))
      << "viewable " << x_geometry(*main).viewable << ", active " << is_active(*main);
  ASSERT_TRUE(page->wait_until(el::with_text(".workspace-tabs .tab-name", "Authoring") + " && " +
                               el::css(".dashboard-container")));
}

// The driver refers to the window and main points to it, so both are dropped before the
// application ends. The home is left alone, so the next start finds the same data.
void AuthoringTest::restart() {
  page.reset();
  main = nullptr;
  app->finish();
  app.reset();
  start();
}

std::optional<json::Value::Array> AuthoringTest::stored_widgets() const {
  auto record = read_record(workspace_file());
  const auto *list = record ? record->find("widgets") : nullptr;
  if (!list || !list->is_array())
    return std::nullopt;
  return list->as_array();
}

// The count must match exactly, so a file with more widgets also ends in nullopt once the poll
// gives up.
std::optional<json::Value::Array> AuthoringTest::wait_for_widgets(size_t count) const {
  std::optional<json::Value::Array> widgets;
  poll([&] {
    widgets = stored_widgets();
    return widgets && widgets->size() == count;
  });
  return widgets && widgets->size() == count ? widgets : std::nullopt;
}

} // namespace tsl::gui::authoring
