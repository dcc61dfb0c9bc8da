// The page's own drag and drop in the real web view: a tab dragged to a new place, a template
// dragged to a new place in its panel and from its panel onto the canvas. Each drag ends once after
// a last dragover and once right after the pointer entered the drop target (the page then sees a
// dragenter only).
#include "gui/dashboard_page.h"

#include "json/writer.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;

namespace {

enum class LastMotion { Over, Enter };

std::string motion_name(const ::testing::TestParamInfo<LastMotion> &info) {
  return info.param == LastMotion::Over ? "EndingInADragover" : "ReleasedRightAfterEntering";
}

// The data types the page saw with the first event of that kind.
std::vector<std::string> types_at(MainPage &page, const std::string &type) {
  std::vector<std::string> out;
  auto v = page.value("(window.__dnd.find((e) => e.type === '" + type + "') || {types: []}).types");
  if (v && v->is_array())
    for (const auto &t : v->as_array())
      out.push_back(t.as_string());
  return out;
}

// The last events of the drag, for a failure's message.
std::string drag_tail(MainPage &page) {
  auto v = page.value("window.__dnd.slice(-6).map((e) => e.type + '@' + e.x + ',' + e.y)");
  return v ? json::write(*v, json::Writer::Style::Compact) : "<none>";
}

std::vector<std::string> stored_order(MainPage &page) {
  std::vector<std::string> out;
  auto prefs = page.preferences_file();
  const auto *order = prefs ? prefs->find("workspacesOrder") : nullptr;
  if (order && order->is_array())
    for (const auto &id : order->as_array())
      out.push_back(id.as_string());
  return out;
}

class TabDrag : public ::testing::TestWithParam<LastMotion> {};

TEST_P(TabDrag, MovesTheTabAndStoresTheNewOrder) {
  PrivateHome home;
  seed_records(home.data_dir(),
               {{"ws-a", "Alpha", {}}, {"ws-b", "Bravo", {}}, {"ws-c", "Charlie", {}}});
  MainPage page(home, 3);
  ASSERT_TRUE(page.ready());
  auto a = page.rect(".tab[data-workspace-id='ws-a']");
  auto c = page.rect(".tab[data-workspace-id='ws-c']");
  // Onto the right half of the last tab.
  RootPoint to{c.x + c.width * 3 / 4, c.y + c.height / 2};
  RootPoint approach =
      GetParam() == LastMotion::Over ? RootPoint{to.x - 4, to.y} : RootPoint{c.x - 3, to.y};
  html_drag(page, a.centre(), approach, to);

  EXPECT_TRUE(
      page.wait_for("Array.from(document.querySelectorAll('.tab[data-workspace-id]'), (t) => "
                    "t.dataset.workspaceId).join() === 'ws-b,ws-c,ws-a'"));
  const std::vector<std::string> text = {"text/plain"};
  EXPECT_EQ(types_at(page, "dragover"), text);
  EXPECT_EQ(types_at(page, "drop"), text) << drag_tail(page);
  const std::vector<std::string> moved = {"ws-b", "ws-c", "ws-a"};
  EXPECT_TRUE(poll([&] { return stored_order(page) == moved; }))
      << "stored order " << ::testing::PrintToString(stored_order(page));
}

INSTANTIATE_TEST_SUITE_P(Dashboard, TabDrag, ::testing::Values(LastMotion::Over, LastMotion::Enter),
                         motion_name);

// Two more templates beside the seeded "Panel Box", the three in a stored order.
void seed_templates(const std::filesystem::path &data_dir) {
  for (const char *name : {"Alpha", "Bravo"}) {
    const std::string id = std::string("tpl-") + name;
    std::ofstream(data_dir / "templates" / (id + ".json"))
        << R"({"id": ")" << id << R"(", "slug": ")" << name << R"(", "name": ")" << name
        << R"(", "description": null, "appearance": {"color": "#ffffff", )"
           R"("backgroundColor": "#226644", "width": 100, "height": 40}, "action": )"
           R"({"type": "none"}, "category": null, "tags": null, "createdAt": )"
           R"("2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"})";
  }
  const auto prefs = data_dir / "preferences.json";
  std::string text;
  {
    std::ifstream in(prefs);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string empty = R"("templatesOrder": [])";
  text.replace(text.find(empty), empty.size(),
               R"("templatesOrder": ["tpl-panel", "tpl-Alpha", "tpl-Bravo"])");
  std::ofstream(prefs) << text;
}

class TemplateReorder : public ::testing::TestWithParam<LastMotion> {};

TEST_P(TemplateReorder, MovesTheTemplateAndStoresTheNewOrder) {
  PrivateHome home;
  seed_records(home.data_dir(), {{"ws-a", "Alpha", {}}});
  seed_templates(home.data_dir());
  MainPage page(home, 1);
  ASSERT_TRUE(page.ready());
  page.set_edit_mode(true);
  page.click(".dashboard-toolbar button[title='Widget Templates']");
  const std::string names =
      "Array.from(document.querySelectorAll('.template-item .template-name'), "
      "(e) => e.textContent.trim()).join()";
  ASSERT_TRUE(page.wait_for(names + " === 'Panel Box,Alpha,Bravo' && "
                                    "document.querySelector('.template-item').offsetParent"));

  // The first onto the lower half of the last: Over from inside the last, Enter from the gap
  // above it, released right after entering.
  auto first = page.rect(".template-item:nth-child(1)");
  auto last = page.rect(".template-item:nth-child(3)");
  const int x = last.x + last.width / 3;
  RootPoint to{x, last.y + last.height * 3 / 4};
  RootPoint approach =
      GetParam() == LastMotion::Over ? RootPoint{x, to.y - 4} : RootPoint{x, last.y - 3};
  html_drag(page, {first.x + first.width / 3, first.centre().y}, approach, to);

  EXPECT_TRUE(page.wait_for(names + " === 'Alpha,Bravo,Panel Box'")) << drag_tail(page);
  EXPECT_EQ(types_at(page, "drop").size(), 3u) << drag_tail(page);
  const std::vector<std::string> moved = {"tpl-Alpha", "tpl-Bravo", "tpl-panel"};
  auto stored = [&] {
    std::vector<std::string> out;
    auto prefs = page.preferences_file();
    const auto *order = prefs ? prefs->find("templatesOrder") : nullptr;
    if (order && order->is_array())
      for (const auto &id : order->as_array())
        out.push_back(id.as_string());
    return out;
  };
  EXPECT_TRUE(poll([&] { return stored() == moved; }))
      << "stored order " << ::testing::PrintToString(stored());
}

INSTANTIATE_TEST_SUITE_P(Dashboard, TemplateReorder,
                         ::testing::Values(LastMotion::Over, LastMotion::Enter), motion_name);

class TemplateDrop : public ::testing::TestWithParam<LastMotion> {};

TEST_P(TemplateDrop, AddsAWidgetAtTheSnappedDropPoint) {
  PrivateHome home;
  seed_records(home.data_dir(), {{"ws-a", "Alpha", {box("w1", 400, 200, 100, 100)}}});
  MainPage page(home, 1);
  ASSERT_TRUE(page.ready());
  page.set_edit_mode(true);
  auto button = page.rect(".dashboard-toolbar button[title='Widget Templates']");
  x_click(button.centre().x, button.centre().y);
  ASSERT_TRUE(page.wait_for("document.querySelector('.template-item') !== null && "
                            "document.querySelector('.template-item').offsetParent !== null"));

  auto canvas = page.rect(".dashboard-container");
  auto at = [&](int x, int y) { return RootPoint{canvas.x + x, canvas.y + y}; };
  // Out of the panel, which steps aside once the template is over the canvas; then, Over: onto
  // the empty canvas near (700, 300); Enter: from the empty canvas straight into the widget w1,
  // released at once, at (436, 235) inside it.
  const bool over = GetParam() == LastMotion::Over;
  RootPoint approach = over ? at(690, 290) : at(600, 235);
  RootPoint to = over ? at(703, 297) : at(436, 235);
  html_drag(page, page.rect(".template-item").centre(), approach, to);

  const std::vector<std::string> all = {"application/json", "text/plain", "template-index"};
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(types_at(page, "dragover")), sorted(all));
  EXPECT_EQ(sorted(types_at(page, "drop")), sorted(all)) << drag_tail(page);

  const double want_x = over ? 700 : 440, want_y = over ? 300 : 240;
  std::optional<json::Value> stored;
  const json::Value *added = nullptr;
  EXPECT_TRUE(poll([&] {
    stored = page.workspace_file("ws-a");
    const auto *widgets = stored ? stored->find("widgets") : nullptr;
    added = widgets && widgets->as_array().size() == 2 ? &widgets->as_array()[1] : nullptr;
    return added != nullptr;
  })) << "the dropped template never reached the workspace file";
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->find("name")->as_string(), "Panel Box");
  EXPECT_EQ(added->find("position")->find("x")->as_double(), want_x);
  EXPECT_EQ(added->find("position")->find("y")->as_double(), want_y);
  EXPECT_EQ(added->find("appearance")->find("width")->as_double(), 160);
  EXPECT_TRUE(page.wait_for("document.querySelectorAll('.dashboard-container .widget').length "
                            "=== 2"));
}

INSTANTIATE_TEST_SUITE_P(Dashboard, TemplateDrop,
                         ::testing::Values(LastMotion::Over, LastMotion::Enter), motion_name);

} // namespace
