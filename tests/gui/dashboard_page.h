// The main page with records of a test's own: workspaces written into the private data folder
// before the program starts, the page driven with real input, and the records read back from
// their files as the program stored them.
#pragma once

#include "gui/gui_support.h"
#include "gui/x_input.h"
#include "json/value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tsl::gui {

// One widget of a seeded workspace: a plain box at a place, with an optional size.
struct SeedWidget {
  std::string id;
  int x = 0, y = 0;
  std::optional<int> width, height;
  std::optional<int> z_index;
  std::string action_json = "null"; // a WidgetAction as JSON, or null
};

inline SeedWidget box(std::string id, int x, int y, std::optional<int> width = {},
                      std::optional<int> height = {}) {
  SeedWidget w;
  w.id = std::move(id), w.x = x, w.y = y, w.width = width, w.height = height;
  return w;
}

struct SeedWorkspace {
  std::string id, name;
  std::vector<SeedWidget> widgets;
  int grid_size = 20;
  bool snap = true;
  double zoom = 1;
};

// Writes the workspaces, one template ("tpl-panel", 160 x 60) and preferences that make the next
// start a later one (no examples, no anchor bar, the first tip already seen unless `first_tip` asks
// for it).
void seed_records(const std::filesystem::path &data_dir,
                  const std::vector<SeedWorkspace> &workspaces, bool first_tip = false);

// The file's record, or none while it is missing or half written.
std::optional<json::Value> read_record(const std::filesystem::path &file);

class MainPage {
public:
  // Starts the program on the seeded records and waits until the page shows `tabs` tabs.
  MainPage(PrivateHome &home, size_t tabs);
  ~MainPage();
  MainPage(const MainPage &) = delete;
  MainPage &operator=(const MainPage &) = delete;

  desktop::Application &app() { return *m_app; }
  desktop::DesktopWindow &window() { return *m_main; }
  bool ready() const { return m_ready; }

  // JSON of an expression evaluated in the page, parsed; none when it failed.
  std::optional<json::Value> value(const std::string &expression);
  // Polls until the expression (JavaScript) is true in the page.
  bool wait_for(const std::string &expression, std::chrono::milliseconds limit = 20s);
  // The root rectangle of the first element matching the selector (a failure when none).
  RootRect rect(const std::string &selector);
  // The root rectangle of the first element matching the selector whose text, trimmed, is `text`.
  RootRect rect_with_text(const std::string &selector, const std::string &text);
  // A left click in the middle of the first element matching the selector.
  void click(const std::string &selector);
  // The workspace record as its file holds it.
  std::optional<json::Value> workspace_file(const std::string &id);
  std::optional<json::Value> preferences_file();

  // Clicks the Edit/Run switch until the page is in the wanted mode.
  void set_edit_mode(bool edit);

private:
  PrivateHome &m_home;
  std::unique_ptr<desktop::Application> m_app;
  desktop::DesktopWindow *m_main = nullptr;
  bool m_ready = false;
};

// A drag of the page's own drag and drop (draggable elements): WebKit starts a GTK drag once the
// pointer has moved a few pixels, and from then on the page sees drag events, not pointer moves.
// Presses at `from`, moves in `steps` even steps to `approach`, each step waiting until the page
// has taken it (a dragenter or dragover), then makes one last motion to `to`, waits for the page
// to take that too, and releases. With `approach` inside the element under `to` the last motion
// is a dragover; from outside it, the page sees only a dragenter before the drop.
// The page's record of the drag (window.__dnd: {type, types, x, y} per event) stays for reading.
void html_drag(MainPage &page, RootPoint from, RootPoint approach, RootPoint to, int steps = 12);

// The widget of a workspace record by id, or null.
const json::Value *widget_in(const json::Value &workspace, const std::string &id);

} // namespace tsl::gui
