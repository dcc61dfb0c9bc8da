/*
 * Writes workspace, template and preference records as JSON files, starts the program on them and
 * drives its main page with X pointer input. Records are seeded first; then MainPage is
 * constructed and its ready() checked before the page is used. Page state is read by running
 * JavaScript whose result comes back as JSON text, and element rectangles are converted to root
 * coordinates for the pointer. Page and program react in their own time, so waiting is done by
 * polling for a condition.
 */
#include "gui/dashboard_page.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace tsl::gui {

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Width, height and zIndex are left out altogether when unset, so the program sees a record
// without those keys. The action text is inserted as it is and must be valid JSON by itself, or
// the whole workspace record becomes unreadable.
std::string widget_json(const SeedWidget &w) {
  std::ostringstream out;
  out << R"({"id": )" << json::quote(w.id) << R"(, "name": )" << json::quote(w.id)
      << R"(, "appearance": {"color": "#ffffff", "backgroundColor": "#336699")";
  if (w.width)
    out << R"(, "width": )" << *w.width;
  if (w.height)
    out << R"(, "height": )" << *w.height;
  out << R"(}, "action": )" << w.action_json << R"(, "position": {"x": )" << w.x << R"(, "y": )"
      << w.y << "}";
  if (w.z_index)
    out << R"(, "zIndex": )" << *w.z_index;
  out << "}";
  return out.str();
}

std::string workspace_json(const SeedWorkspace &w) {
  std::ostringstream out;
  out << R"({"id": )" << json::quote(w.id) << R"(, "name": )" << json::quote(w.name)
      << R"(, "widgets": [)";
  for (size_t i = 0; i < w.widgets.size(); ++i)
    out << (i ? ", " : "") << widget_json(w.widgets[i]);
  // The zoom goes through the JSON writer because a stream would round a double to six significant
  // digits.
  out << R"(], "layout": {"type": "grid", "gridSize": )" << w.grid_size << R"(, "snapToGrid": )"
      << (w.snap ? "true" : "false") << R"(, "zoom": )"
      << json::write(json::Value::number(w.zoom), json::Writer::Style::Compact)
      << R"(}, "createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
  return out.str();
}

} // namespace

// Existing files of the same names are replaced, while other files in the folders stay.
void seed_records(const fs::path &data_dir, const std::vector<SeedWorkspace> &workspaces,
                  bool first_tip) {
  fs::create_directories(data_dir / "workspaces");
  fs::create_directories(data_dir / "templates");
  std::ofstream(data_dir / "templates" / "tpl-panel.json")
      << R"({"id": "tpl-panel", "slug": "panel", "name": "Panel Box", "description": null, )"
         R"("appearance": {"color": "#ffffff", "backgroundColor": "#884422", "width": 160, )"
         R"("height": 60}, "action": {"type": "none"}, "category": null, "tags": null, )"
         R"("createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
  std::string order;
  for (const auto &w : workspaces) {
    // The id doubles as the file name, so it must be usable as one and be unique: a second
    // workspace with the same id would replace the first file yet be listed twice in the order.
    std::ofstream(data_dir / "workspaces" / (w.id + ".json")) << workspace_json(w);
    // Builds the inside of a JSON array: ws-a and ws-b give "ws-a", "ws-b" with the quotes
    // included, and no workspaces give an empty array.
    order += (order.empty() ? "" : ", ") + json::quote(w.id);
  }
  std::ofstream(data_dir / "preferences.json")
      << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
         R"("checkForUpdatesAutomatically": false, "anchor": {"show": false}, )"
         R"("workspacesOrder": [)"
      << order << R"(], "workspacesHidden": [], "templatesOrder": [], "quickAccessOrder": [], )"
      << R"("helpTooltipsShown": )" << (first_tip ? "[]" : R"(["mode-toggle"])") << "}";
}

// A missing file reads as empty text and ends in the same empty result as a half-written one, so
// callers can poll this until the record is there.
std::optional<json::Value> read_record(const fs::path &file) {
  auto parsed = json::parse(read_text(file), json::Mode::Arguments);
  if (!parsed)
    return std::nullopt;
  return std::move(parsed).value();
}

// A constructor cannot use the fatal ASSERT macros, which return from the function, so failures
// are recorded and m_ready stays false. Callers test ready() before going on, because the other
// page methods dereference m_main.
MainPage::MainPage(PrivateHome &home, size_t tabs) : m_home(home) {
  m_app = start_app();
  m_main = m_app->desktop_window("main");
  if (!m_main || !wait_for_page(*m_main)) {
    ADD_FAILURE() << "the main page did not load";
    return;
  }
  const std::string count = "document.querySelectorAll('.workspace-tabs .tab[data-workspace-id]')"
                            ".length === " +
                            std::to_string(tabs);
  // Real pointer input needs a window that is on screen and active, so this is awaited before the
  // tabs are counted; if it fails, the tab count is skipped and the failure names the window
  // instead.
  const bool shown = poll([&] { return x_geometry(*m_main).viewable && is_active(*m_main); });
  m_ready = shown && wait_for(count);
  if (!m_ready)
    ADD_FAILURE() << (shown ? "the main page never showed " + std::to_string(tabs) + " tabs"
                            : std::string("the main window was never shown and active"));
}

MainPage::~MainPage() = default;

// The parentheses make an object literal parse as an expression. A JavaScript null comes back as a
// JSON null value, which differs from the empty result given when evaluation or parsing fails.
std::optional<json::Value> MainPage::value(const std::string &expression) {
  auto text = run_js(*m_main, "return (" + expression + ");");
  if (!text)
    return std::nullopt;
  auto parsed = json::parse(*text, json::Mode::Arguments);
  if (!parsed)
    return std::nullopt;
  return std::move(parsed).value();
}

bool MainPage::wait_for(const std::string &expression, std::chrono::milliseconds limit) {
  // Boolean() reduces any truthy result to the text "true". A failed evaluation gives no text,
  // which compares unequal, so polling goes on until the limit.
  return poll([&] { return run_js(*m_main, "return Boolean(" + expression + ");") == "true"; },
              limit);
}

RootRect MainPage::rect(const std::string &selector) {
  auto r = element_rect(*m_main, selector);
  // The failure is not fatal: the caller gets a default rectangle and carries on.
  EXPECT_TRUE(r) << "no element " << selector;
  return r ? to_root(*m_main, *r) : RootRect{};
}

RootRect MainPage::rect_with_text(const std::string &selector, const std::string &text) {
  auto r =
      value("(() => { const e = Array.from(document.querySelectorAll(" + json::quote(selector) +
            ")).find((e) => e.textContent.trim() === " + json::quote(text) +
            "); if (!e) return null; const r = e.getBoundingClientRect(); "
            "return [r.x, r.y, r.width, r.height]; })()");
  // When nothing matches, the script returns null, which is no array and so ends here as well.
  if (!r || !r->is_array() || r->as_array().size() != 4) {
    ADD_FAILURE() << "no element " << selector << " reading \"" << text << "\"";
    return {};
  }
  const auto &a = r->as_array();
  return to_root(*m_main,
                 PageRect{a[0].as_double(), a[1].as_double(), a[2].as_double(), a[3].as_double()});
}

void MainPage::click(const std::string &selector) {
  auto r = rect(selector);
  x_click(r.centre().x, r.centre().y);
}

std::optional<json::Value> MainPage::workspace_file(const std::string &id) {
  return read_record(m_home.data_dir() / "workspaces" / (id + ".json"));
}

std::optional<json::Value> MainPage::preferences_file() {
  return read_record(m_home.data_dir() / "preferences.json");
}

void MainPage::set_edit_mode(bool edit) {
  const std::string wanted = edit ? "document.querySelector('.mode-toggle-btn.config-mode')"
                                  : "document.querySelector('.mode-toggle-btn.use-mode')";
  // The button is a toggle, so clicking it when the page is already in the wanted mode would
  // switch away from it.
  if (run_js(*m_main, "return Boolean(" + wanted + ");") == "true")
    return;
  auto r = rect(".mode-toggle-btn");
  x_click(r.centre().x, r.centre().y);
  EXPECT_TRUE(wait_for(wanted)) << "the page did not switch to " << (edit ? "edit" : "run")
                                << " mode";
}

namespace {

// A fresh record for each drag; the listeners are added once per page.
const char *drag_recorder = R"(
  window.__dnd = [];
  if (!window.__dndListening) {
    window.__dndListening = true;
    for (const type of ["dragstart", "dragenter", "dragover", "drop", "dragend"])
      document.addEventListener(type, (e) => window.__dnd.push({ type, x: e.clientX,
        y: e.clientY, types: Array.from(e.dataTransfer ? e.dataTransfer.types : []) }), true);
  }
  return true;)";

// Pointer moves that WebKit answers as dragenter or dragover.
const char *drag_motions =
    "window.__dnd.filter((e) => e.type === 'dragenter' || e.type === 'dragover').length";

} // namespace

void html_drag(MainPage &page, RootPoint from, RootPoint approach, RootPoint to, int steps) {
  // Installed before the press, so that the record is empty at the start and dragstart cannot be
  // missed.
  if (run_js(page.window(), drag_recorder) != "true") {
    ADD_FAILURE() << "the drag recorder did not install";
    return;
  }
  x_press(from.x, from.y);
  // A few pixels of motion start the drag; the direction is that of the whole drag.
  const int dx = approach.x > from.x ? 1 : approach.x < from.x ? -1 : 0;
  // Vertical motion is used when both points share the same x, otherwise the start is purely
  // horizontal. From (100, 100) to an approach at (300, 50) gives dx 1 and dy 0.
  const int dy = dx == 0 ? (approach.y >= from.y ? 1 : -1) : 0;
  bool started = false;
  // Tries offsets of 5, 10 and so on up to 40 pixels, waiting up to two seconds at each for
  // dragstart, and stops at the first that works.
  for (int i = 1; i <= 8 && !started; ++i) {
    x_move(from.x + dx * 5 * i, from.y + dy * 5 * i);
    started = page.wait_for("window.__dnd.some((e) => e.type === 'dragstart')", 2s);
  }
  if (!started) {
    // Lets go of the button before leaving, or it would still be held down for the input that
    // follows.
    x_release();
    ADD_FAILURE() << "the page never started a drag";
    return;
  }
  auto motions = [&] {
    auto v = page.value(drag_motions);
    return v && v->is_number() ? int(v->as_double()) : -1;
  };
  auto move_and_wait = [&](RootPoint p) {
    // The count is taken before the move, so an event that arrives at once still shows as an
    // increase.
    const int before = motions();
    x_move(p.x, p.y);
    if (!page.wait_for(std::string(drag_motions) + " > " + std::to_string(before), 10s))
      ADD_FAILURE() << "the page never took the drag motion to " << p.x << ", " << p.y;
  };
  // Multiplying before dividing makes the last step land exactly on `approach`: from x 100 to 205
  // in 12 steps, the first step is at 108 and the twelfth at 205.
  for (int step = 1; step <= steps; ++step)
    move_and_wait({from.x + (approach.x - from.x) * step / steps,
                   from.y + (approach.y - from.y) * step / steps});
  move_and_wait(to);
  x_release();
  // Waiting for dragend also means the drop has been recorded by the time the caller reads
  // window.__dnd.
  EXPECT_TRUE(page.wait_for("window.__dnd.some((e) => e.type === 'dragend')"))
      << "the drag never ended";
}

// The pointer refers into `workspace` and is valid while that value lives unchanged. Entries
// without a string id are passed over, and of duplicates the first is returned.
const json::Value *widget_in(const json::Value &workspace, const std::string &id) {
  const auto *widgets = workspace.find("widgets");
  if (!widgets || !widgets->is_array())
    return nullptr;
  for (const auto &w : widgets->as_array()) {
    const auto *wid = w.find("id");
    if (wid && wid->is_string() && wid->as_string() == id)
      return &w;
  }
  return nullptr;
}

} // namespace tsl::gui
