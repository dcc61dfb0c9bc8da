/*
 * Writes the workspace and preferences files a test starts from, runs the program beside a tray
 * host, and reads results back from the files and the page. Seeding comes first, since the program
 * is started over those records. The constructor then brings up bus, watcher and application in
 * that order, and later right clicks use the tray item name it kept. The file readers report a
 * missing or malformed value as an empty result, not a test failure, so tests can poll them while
 * the program is still saving.
 */
#include "gui/quick_access_page.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace tsl::gui::quick_access {

namespace fs = std::filesystem;

namespace {

// The action is pasted in as it stands, so it must already be valid JSON; only the id, which
// doubles as the name, is quoted here.
std::string widget(const std::string &id, bool quick_access, const std::string &action, int x) {
  std::ostringstream out;
  out << R"({"id": )" << json::quote(id) << R"(, "name": )" << json::quote(id)
      << R"(, "appearance": {"color": "#ffffff", "backgroundColor": "#336699", "icon": "terminal",)"
      << R"( "width": 100, "height": 40}, "action": )" << action << R"(, "position": {"x": )" << x
      << R"(, "y": 40}, "quickAccess": )" << (quick_access ? "true" : "false") << "}";
  return out.str();
}

std::string workspace(const std::string &id, const std::string &name,
                      const std::vector<std::string> &widgets) {
  std::string list;
  for (const auto &w : widgets)
    list += (list.empty() ? "" : ", ") + w;
  return R"({"id": )" + json::quote(id) + R"(, "name": )" + json::quote(name) +
         R"(, "widgets": [)" + list +
         R"(], "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1}, )"
         R"("createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
}

} // namespace

void seed_quick_access(const PrivateHome &home, const fs::path &runs_file, bool anchor_shown) {
  const auto dir = home.data_dir();
  fs::create_directories(dir / "workspaces");
  // Names are appended without a newline, so running A and then C leaves "AC". The path stands in
  // single shell quotes and must not contain one itself.
  auto run = [&](const std::string &name) {
    const std::string command = "printf " + name + " >> '" + runs_file.string() + "'";
    return R"({"type": "command", "shell": "sh", "command": )" + json::quote(command) + "}";
  };
  std::ofstream(dir / "workspaces" / "ws-a.json") << workspace(
      "ws-a", "Alpha", {widget("A", true, run("A"), 40), widget("B", true, run("B"), 200)});
  // The widget "plain" is marked for quick access too, but its action has type "none"; the tests
  // expect A,B,C without it.
  std::ofstream(dir / "workspaces" / "ws-b.json") << workspace(
      "ws-b", "Bravo",
      {widget("plain", true, R"({"type": "none"})", 40), widget("C", true, run("C"), 200)});
  // One piece uses the raw-string delimiter x because the colour value contains a parenthesis
  // followed by a quote, which would end a plain raw string early.
  std::ofstream(dir / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": false, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": )"
      << (anchor_shown ? "true" : "false")
      << R"x(, "edge": "top", "positionPercent": 0.5, "color": "var(--accent-primary)", )x"
         R"("width": 30, "height": 3}, "workspacesOrder": ["ws-a", "ws-b"], )"
         R"("workspacesHidden": [], "templatesOrder": [], "quickAccessOrder": [], )"
         R"("helpTooltipsShown": ["mode-toggle"]})";
}

std::optional<json::Value> read_json(const fs::path &file) {
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  auto parsed = json::parse(text, json::Mode::Arguments);
  if (!parsed)
    return std::nullopt;
  return std::move(parsed).value();
}

std::optional<bool> quick_access_of(const PrivateHome &home, const std::string &workspace,
                                    const std::string &widget) {
  auto record = read_json(home.data_dir() / "workspaces" / (workspace + ".json"));
  const auto *widgets = record ? record->find("widgets") : nullptr;
  if (!widgets || !widgets->is_array())
    return std::nullopt;
  for (const auto &w : widgets->as_array()) {
    const auto *id = w.find("id");
    // The first widget with this id decides. A missing or non-boolean mark gives no value, which a
    // caller can tell from false.
    if (!id || !id->is_string() || id->as_string() != widget)
      continue;
    const auto *quick = w.find("quickAccess");
    if (quick && quick->is_bool())
      return quick->as_bool();
    return std::nullopt;
  }
  return std::nullopt;
}

std::string stored_preference(const PrivateHome &home, const std::string &path_in_record) {
  auto record = read_json(home.data_dir() / "preferences.json");
  const json::Value *at = record ? &*record : nullptr;
  std::istringstream names(path_in_record);
  // For "anchor.width" this finds "anchor", then "width" inside it, and stops at the first name
  // that is absent.
  for (std::string name; at && std::getline(names, name, '.');)
    at = at->find(name);
  return at ? json::write(*at, json::Writer::Style::Compact) : "";
}

QuickAccessProgram::QuickAccessProgram(std::vector<std::string> args) {
  // Left up: the tray item keeps its bus connection for the rest of the process, and the bus's
  // own watchdog ends the daemon with the process.
  auto *bus = new testing::PrivateSessionBus;
  // The watcher must be listening before the application starts, as the wait below depends on
  // seeing the item register.
  m_watcher = std::make_unique<testing::Watcher>(bus->address());
  m_app = start_app(std::move(args));
  if (!poll([&] { return !m_watcher->registered().empty(); })) {
    ADD_FAILURE() << "the tray item never registered with the host";
    return;
  }
  m_item = m_watcher->registered()[0];
}

void QuickAccessProgram::right_click_tray(int x, int y) {
  testing::as_host([&] {
    GError *error = nullptr;
    GVariant *r = m_watcher->call(m_item, "org.kde.StatusNotifierItem", "ContextMenu",
                                  g_variant_new("(ii)", x, y), &error);
    EXPECT_TRUE(r) << (error ? error->message : "");
    if (r)
      g_variant_unref(r);
    if (error)
      g_error_free(error);
  });
}

desktop::DesktopWindow *QuickAccessProgram::wait_shown(const std::string &label) {
  desktop::DesktopWindow *found = nullptr;
  const bool shown = poll(
      [&] {
        found = window(label);
        return found && x_geometry(*found).viewable;
      },
      60s);
  // The order matters: found may still be null when the poll times out, and the short circuit then
  // keeps it from being dereferenced.
  if (!shown || !wait_for_page(*found)) {
    ADD_FAILURE() << "the window " << label << " was never shown";
    return nullptr;
  }
  return found;
}

std::string item(const std::string &name) {
  // This only builds a JavaScript expression for the page to evaluate. A name that is not listed
  // makes the optional call undefined, which the last part turns into null.
  return "((" + authoring::el::with_text(".shortcut-name", name) +
         ")?.closest('.shortcut-item') ?? null)";
}

std::string listed_names(authoring::PageDriver &page) {
  auto names = page.js("return [...document.querySelectorAll('.shortcut-item .shortcut-name')]"
                       ".map((e) => e.textContent.trim()).join();");
  if (!names)
    return "<no answer>";
  // The answer arrives as JSON text, so the quotes are parsed off; an empty list gives "",
  // distinct from "<no answer>".
  auto parsed = json::parse(*names, json::Mode::Arguments);
  return parsed && parsed->is_string() ? parsed->as_string() : "<no answer>";
}

} // namespace tsl::gui::quick_access
