// Editing the canvas of the real main page with real pointer and key events, each change read
// back from the workspace file the program stored: adding, dragging on the grid, a rubber band
// and a group drag, resizing, undo and redo, deleting, the two context menus and zooming.
#include "gui/dashboard_page.h"

#include "json/writer.h"
#include <gtest/gtest.h>

#include <cmath>

using namespace tsl;
using namespace tsl::gui;

namespace {

struct Geometry {
  double x = 0, y = 0;
  std::optional<double> width, height;
  bool operator==(const Geometry &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Geometry &g) {
  out << "(" << g.x << ", " << g.y << ")";
  if (g.width || g.height)
    out << " " << g.width.value_or(-1) << " x " << g.height.value_or(-1);
  return out;
}

std::optional<double> number_or_none(const json::Value *v) {
  return v && v->is_number() ? std::optional<double>(v->as_double()) : std::nullopt;
}

Geometry geometry_of(const json::Value &widget) {
  const auto *position = widget.find("position");
  const auto *appearance = widget.find("appearance");
  return {position->find("x")->as_double(), position->find("y")->as_double(),
          number_or_none(appearance->find("width")), number_or_none(appearance->find("height"))};
}

class DashboardEditing : public ::testing::Test {
protected:
  PrivateHome home;
  std::unique_ptr<MainPage> page;

  void SetUp() override {
    seed_records(home.data_dir(), {{"ws-a",
                                    "Alpha",
                                    {box("w1", 40, 40, 100, 60), box("w2", 200, 40, 100, 60),
                                     box("w3", 400, 300, 100, 60)}}});
    page = std::make_unique<MainPage>(home, 1);
    ASSERT_TRUE(page->ready());
  }

  // A point of the canvas, in canvas units at zoom 1 and no scrolling, on the root window.
  RootPoint canvas_point(int x, int y) {
    auto canvas = page->rect(".dashboard-container");
    return {canvas.x + x, canvas.y + y};
  }
  RootPoint centre_of(const std::string &id) {
    return page->rect("[data-widget-id='" + id + "']").centre();
  }

  // The stored widgets by id, once the file holds exactly `count` of them.
  std::optional<json::Value> stored(size_t count) {
    std::optional<json::Value> file;
    poll([&] {
      file = page->workspace_file("ws-a");
      return file && file->find("widgets")->as_array().size() == count;
    });
    return file;
  }
  // Waits until the stored geometry of a widget is the wanted one; the last one read.
  Geometry wait_stored(const std::string &id, const Geometry &wanted) {
    Geometry last{-1, -1, {}, {}};
    poll([&] {
      auto file = page->workspace_file("ws-a");
      const json::Value *w = file ? widget_in(*file, id) : nullptr;
      if (!w)
        return false;
      last = geometry_of(*w);
      // Only the members the caller names.
      return last.x == wanted.x && last.y == wanted.y &&
             (!wanted.width || last.width == wanted.width) &&
             (!wanted.height || last.height == wanted.height);
    });
    return last;
  }
  // Undo and redo act on what the history holds once the change's saves are done; the toolbar's
  // buttons show when that is.
  void undo() {
    ASSERT_TRUE(page->wait_for(
        "document.querySelector(\"button[title='Undo (Ctrl+Z)']\").disabled === false"));
    x_chord({"Control_L", "z"});
  }
  void redo() {
    ASSERT_TRUE(page->wait_for(
        "document.querySelector(\"button[title='Redo (Ctrl+Y)']\").disabled === false"));
    x_chord({"Control_L", "y"});
  }
  std::vector<std::string> texts(const std::string &expression) {
    std::vector<std::string> out;
    if (auto v = page->value(expression); v && v->is_array())
      for (const auto &t : v->as_array())
        out.push_back(t.as_string());
    return out;
  }
  std::vector<std::string> menu_labels() {
    return texts("Array.from(document.querySelectorAll('.context-menu .menu-item'), (e) => "
                 "e.classList.contains('separator') ? '-' : e.textContent.trim())");
  }
  void choose(const std::string &label) {
    auto item = page->rect_with_text(".context-menu .menu-item", label);
    x_click(item.centre().x, item.centre().y);
    EXPECT_TRUE(page->wait_for("document.querySelector('.context-menu') === null"));
  }
};

TEST_F(DashboardEditing, TheKeyNOpensTheEditorAndTheNewWidgetLandsOnTheGridMidCanvas) {
  // The page starts in run mode (the workspace has widgets); N switches to edit mode itself.
  ASSERT_TRUE(page->wait_for("document.querySelector('.mode-toggle-btn.use-mode') !== null"));
  x_key("n");
  ASSERT_TRUE(page->wait_for("document.querySelector('.editor-overlay') !== null"));
  EXPECT_TRUE(page->wait_for("document.querySelector('.mode-toggle-btn.config-mode') !== null"));
  page->click(".editor-right input");
  // Typing starts once the field has the focus, as a user waits for the caret.
  ASSERT_TRUE(page->wait_for("document.activeElement === document.querySelector('.editor-right "
                             "input')"));
  x_type("Fresh");
  // Typed keys pass the input method before they reach the page; the click could overtake them.
  ASSERT_TRUE(page->wait_for("document.querySelector('.editor-right input').value === 'Fresh'"));
  page->click(".editor-footer .button.primary");
  EXPECT_TRUE(page->wait_for("document.querySelector('.editor-overlay') === null"));

  auto file = stored(4);
  ASSERT_TRUE(file);
  const json::Value *fresh = nullptr;
  std::vector<std::string> names;
  for (const auto &w : file->find("widgets")->as_array()) {
    names.push_back(w.find("name")->as_string());
    if (names.back() == "Fresh")
      fresh = &w;
  }
  ASSERT_NE(fresh, nullptr) << ::testing::PrintToString(names);
  auto g = geometry_of(*fresh);
  EXPECT_EQ(std::fmod(g.x, 20), 0) << g;
  EXPECT_EQ(std::fmod(g.y, 20), 0) << g;
  // Drawn, selected, within a grid step of the middle of the canvas.
  const std::string id = fresh->find("id")->as_string();
  EXPECT_TRUE(page->wait_for("document.querySelector('[data-widget-id=\"" + id +
                             "\"]').classList.contains('selected')"));
  auto drawn = page->rect("[data-widget-id='" + id + "']").centre();
  auto canvas = page->rect(".dashboard-container").centre();
  EXPECT_LE(std::abs(drawn.x - canvas.x), 20) << drawn.x << " vs " << canvas.x;
  EXPECT_LE(std::abs(drawn.y - canvas.y), 20) << drawn.y << " vs " << canvas.y;
}

TEST_F(DashboardEditing, ADragSnapsToTheGridIsStoredAndUndoesAndRedoes) {
  page->set_edit_mode(true);
  auto from = centre_of("w1");
  // 73 and 38 units from (40, 40): the grid of 20 takes it to (120, 80).
  x_drag(from, {from.x + 73, from.y + 38});
  EXPECT_EQ(wait_stored("w1", {120, 80, {}, {}}), (Geometry{120, 80, 100, 60}));
  EXPECT_EQ(wait_stored("w2", {200, 40, {}, {}}), (Geometry{200, 40, 100, 60}));
  auto moved = centre_of("w1");
  EXPECT_EQ(moved.x - from.x, 80);
  EXPECT_EQ(moved.y - from.y, 40);

  undo();
  EXPECT_EQ(wait_stored("w1", {40, 40, {}, {}}), (Geometry{40, 40, 100, 60}));
  redo();
  EXPECT_EQ(wait_stored("w1", {120, 80, {}, {}}), (Geometry{120, 80, 100, 60}));
}

TEST_F(DashboardEditing, ARubberBandSelectsTwoThatThenMoveTogether) {
  page->set_edit_mode(true);
  // From an empty spot over w1 and w2 (200..300 x 40..100), short of w3.
  x_drag(canvas_point(20, 20), canvas_point(320, 120));
  EXPECT_TRUE(
      page->wait_for("Array.from(document.querySelectorAll('.widget.mouse-selected'), (w) => "
                     "w.dataset.widgetId).join() === 'w1,w2'"))
      << ::testing::PrintToString(texts("Array.from(document.querySelectorAll("
                                        "'.widget.mouse-selected'), (w) => w.dataset.widgetId)"));

  auto from = centre_of("w1");
  x_drag(from, {from.x + 61, from.y + 99});
  EXPECT_EQ(wait_stored("w1", {100, 140, {}, {}}), (Geometry{100, 140, 100, 60}));
  EXPECT_EQ(wait_stored("w2", {260, 140, {}, {}}), (Geometry{260, 140, 100, 60}));
  EXPECT_EQ(wait_stored("w3", {400, 300, {}, {}}), (Geometry{400, 300, 100, 60}));

  // One undo takes both back.
  undo();
  EXPECT_EQ(wait_stored("w1", {40, 40, {}, {}}), (Geometry{40, 40, 100, 60}));
  EXPECT_EQ(wait_stored("w2", {200, 40, {}, {}}), (Geometry{200, 40, 100, 60}));
}

TEST_F(DashboardEditing, AMovingGroupIsDrawnWhereItWillBeStored) {
  page->set_edit_mode(true);
  x_drag(canvas_point(20, 20), canvas_point(320, 120));
  ASSERT_TRUE(
      page->wait_for("Array.from(document.querySelectorAll('.widget.mouse-selected'), (w) => "
                     "w.dataset.widgetId).join() === 'w1,w2'"));
  auto w1 = page->rect("[data-widget-id='w1']");
  auto from = centre_of("w2");
  // w2 goes from (200, 40) by (-173, 27) to (20, 60) on the grid of 20; w1, from (40, 40), to
  // (-140, 60) snapped, kept at 0.
  RootPoint to{from.x - 173, from.y + 27};
  x_press(from.x, from.y);
  for (int step = 1; step <= 10; ++step)
    x_move(from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10);
  // The group follows at most every 32 ms: a pointer nudge that the grid absorbs brings it up.
  int nudge = 0;
  EXPECT_TRUE(poll([&] {
    x_move(to.x + (++nudge % 2), to.y);
    auto drawn = page->rect("[data-widget-id='w1']");
    return drawn.x - w1.x == -40 && drawn.y - w1.y == 20;
  })) << "w1 drawn "
      << page->rect("[data-widget-id='w1']").x - w1.x << ", "
      << page->rect("[data-widget-id='w1']").y - w1.y;
  // The members' resize handles are not drawn while the group moves, and are again after.
  const std::string handles_are =
      "Array.from(document.querySelectorAll('.widget.mouse-selected > .resize-handle'), (h) => "
      "getComputedStyle(h).visibility).join() === Array(16).fill('";
  EXPECT_TRUE(page->wait_for(handles_are + "hidden').join()"));
  x_release();
  EXPECT_TRUE(page->wait_for(handles_are + "visible').join()"));
  EXPECT_EQ(wait_stored("w1", {0, 60, {}, {}}), (Geometry{0, 60, 100, 60}));
  EXPECT_EQ(wait_stored("w2", {20, 60, {}, {}}), (Geometry{20, 60, 100, 60}));
  auto after = page->rect("[data-widget-id='w1']");
  EXPECT_EQ(after.x - w1.x, -40);
  EXPECT_EQ(after.y - w1.y, 20);
}

TEST_F(DashboardEditing, ACornerResizeStopsAtTheMinimumOnTheGridAndUndoes) {
  page->set_edit_mode(true);
  auto w1 = centre_of("w1");
  x_click(w1.x, w1.y);
  ASSERT_TRUE(page->wait_for(
      "document.querySelector('[data-widget-id=\"w1\"] .resize-handle-se') !== null"));
  auto handle = page->rect("[data-widget-id='w1'] .resize-handle-se").centre();
  x_drag(handle, {handle.x - 200, handle.y - 200});
  // 40 x 30 at least, snapped on the grid of 20: 40 x 40; the corner opposite stays.
  EXPECT_EQ(wait_stored("w1", {40, 40, 40, 40}), (Geometry{40, 40, 40, 40}));
  auto drawn = page->rect("[data-widget-id='w1']");
  EXPECT_EQ(drawn.width, 40);
  EXPECT_EQ(drawn.height, 40);

  undo();
  EXPECT_EQ(wait_stored("w1", {40, 40, 100, 60}), (Geometry{40, 40, 100, 60}));
}

TEST_F(DashboardEditing, DeleteRemovesTheSelectedWidgetAndUndoBringsItBack) {
  page->set_edit_mode(true);
  auto w2 = centre_of("w2");
  x_click(w2.x, w2.y);
  ASSERT_TRUE(page->wait_for(
      "document.querySelector('[data-widget-id=\"w2\"]').classList.contains('selected')"));
  x_key("Delete");
  auto file = stored(2);
  ASSERT_TRUE(file);
  EXPECT_EQ(widget_in(*file, "w2"), nullptr);
  EXPECT_TRUE(page->wait_for("document.querySelector('[data-widget-id=\"w2\"]') === null"));

  undo();
  file = stored(3);
  ASSERT_TRUE(file);
  ASSERT_NE(widget_in(*file, "w2"), nullptr);
  EXPECT_EQ(geometry_of(*widget_in(*file, "w2")), (Geometry{200, 40, 100, 60}));
  EXPECT_TRUE(page->wait_for("document.querySelector('[data-widget-id=\"w2\"]') !== null"));
}

TEST_F(DashboardEditing, TheWidgetMenuDuplicatesAndCopiesAndTheCanvasMenuPastesAtItsPoint) {
  page->set_edit_mode(true);
  auto w1 = centre_of("w1");
  x_click(w1.x, w1.y, 3);
  ASSERT_TRUE(page->wait_for("document.querySelector('.context-menu') !== null"));
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{
                               "Edit", "Copy", "Duplicate", "Execute", "-", "Bring to Front",
                               "Bring Forward", "Send Backward", "Send to Back", "-", "Delete"}));
  choose("Duplicate");
  auto file = stored(4);
  ASSERT_TRUE(file);
  const auto &copy = file->find("widgets")->as_array().back();
  EXPECT_EQ(copy.find("name")->as_string(), "w1 (Copy)");
  EXPECT_EQ(geometry_of(copy), (Geometry{60, 60, 100, 60}));

  // The canvas menu, on an empty spot away from the notices: nothing to paste yet.
  auto empty = canvas_point(303, 217);
  x_click(empty.x, empty.y, 3);
  ASSERT_TRUE(page->wait_for("document.querySelector('.context-menu') !== null"));
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{"Paste", "-", "Add Widget"}));
  EXPECT_TRUE(page->wait_for(
      "Array.from(document.querySelectorAll('.context-menu .menu-item.disabled'), (e) => "
      "e.textContent.trim()).join() === 'Paste'"));
  auto elsewhere = canvas_point(303, 420);
  x_click(elsewhere.x, elsewhere.y);
  ASSERT_TRUE(page->wait_for("document.querySelector('.context-menu') === null"));

  auto w3 = centre_of("w3");
  x_click(w3.x, w3.y, 3);
  ASSERT_TRUE(page->wait_for("document.querySelector('.context-menu') !== null"));
  choose("Copy");
  x_click(empty.x, empty.y, 3);
  ASSERT_TRUE(page->wait_for("document.querySelector('.context-menu') !== null && "
                             "document.querySelector('.context-menu .menu-item.disabled') === "
                             "null"));
  choose("Paste");
  file = stored(5);
  ASSERT_TRUE(file);
  const auto &pasted = file->find("widgets")->as_array().back();
  EXPECT_EQ(pasted.find("name")->as_string(), "w3 (Copy)");
  // The menu's point, snapped on the grid of 20.
  EXPECT_EQ(geometry_of(pasted), (Geometry{300, 220, 100, 60}));
}

TEST_F(DashboardEditing, CtrlWheelOverTheCanvasZoomsStoresTheZoomAndScalesTheDrag) {
  page->set_edit_mode(true);
  auto spot = canvas_point(700, 450);
  auto zoom_stored = [&](double wanted) {
    return poll([&] {
      auto file = page->workspace_file("ws-a");
      const auto *zoom = file ? file->find("layout")->find("zoom") : nullptr;
      return zoom && std::abs(zoom->as_double() - wanted) < 1e-9;
    });
  };
  x_wheel(spot.x, spot.y, Wheel::Up, 2, Control);
  EXPECT_TRUE(zoom_stored(1.2));
  EXPECT_TRUE(
      page->wait_for("document.querySelector('.zoom-level').textContent.trim() === '120%'"));
  EXPECT_EQ(page->rect("[data-widget-id='w3']").width, 120);
  // At 120 % a drag of 72 x 48 pixels moves by 60 x 40 units, from (400, 300).
  auto from = centre_of("w3");
  x_drag(from, {from.x + 72, from.y + 48});
  EXPECT_EQ(wait_stored("w3", {460, 340, {}, {}}), (Geometry{460, 340, 100, 60}));

  x_wheel(spot.x, spot.y, Wheel::Down, 1, Control);
  EXPECT_TRUE(zoom_stored(1.1));
  EXPECT_TRUE(
      page->wait_for("document.querySelector('.zoom-level').textContent.trim() === '110%'"));
}

TEST(DashboardFirstStart, TheEditRunModeTipShowsByTheSwitch) {
  PrivateHome home;
  // No records at all: the first start imports the two example workspaces.
  MainPage page(home, 2);
  ASSERT_TRUE(page.ready());
  ASSERT_TRUE(page.wait_for("document.querySelector('.help-tooltip .help-tooltip-title') && "
                            "document.querySelector('.help-tooltip .help-tooltip-title')"
                            ".textContent.trim() === 'Edit / Run Mode'"));
  auto tip = page.rect(".help-tooltip");
  auto target = page.rect(".mode-toggle-container");
  // Just below the switch, reaching across its middle.
  EXPECT_GE(tip.y, target.y + target.height);
  EXPECT_LE(tip.y, target.y + target.height + 24);
  EXPECT_LE(tip.x, target.centre().x);
  EXPECT_GE(tip.x + tip.width, target.centre().x);
}

} // namespace
