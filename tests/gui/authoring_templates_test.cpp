// Templates in the real main page: saved from the editor through its prompts, and dragged from
// the template panel onto the canvas.
#include "gui/authoring_support.h"

#include <cmath>
#include <fstream>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;

namespace {

// The placeholder makes an absent member fail a comparison as a mismatch, without a null check at
// each use.
const json::Value &member(const json::Value &record, const char *key) {
  static const json::Value missing = json::Value::string("<missing>");
  const auto *v = record.find(key);
  return v ? *v : missing;
}

// This finds the input of whichever dialog is open, so the tests wait for the question's text
// before they use it.
const std::string prompt = el::css(".dialog-overlay .dialog-input");
std::string prompt_reads(const std::string &message) {
  return el::with_text(".dialog-overlay .dialog-message", message);
}
const std::string ok_button = el::with_text(".dialog-overlay .dialog-button", "OK");

// Goes through the prompts twice, first cancelled and then completed, and checks the one stored
// file at the end. That way the same check covers both rounds.
TEST_F(AuthoringTest, SaveAsTemplateAsksNameSlugAndDescriptionAndStoresTheTemplate) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->click(el::css(".add-widget-btn")));
  // The text is set before saving because the first prompt is expected to offer it as the
  // template's name.
  ASSERT_TRUE(page->type_into(el::field("Widget Text"), "Deploy Button"));
  ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", "Command")));
  ASSERT_TRUE(page->type_into(el::field("Command"), "echo deploy"));
  const std::string save_as = el::css(".editor button[title='Save as Template']");

  // A cancel at the second question ends it without a template.
  ASSERT_TRUE(page->click(save_as));
  ASSERT_TRUE(page->wait_until(prompt_reads("Enter a name for this template:")));
  EXPECT_TRUE(page->wait_until("(" + prompt + ").value === 'Deploy Button'"));
  ASSERT_TRUE(page->click(ok_button));
  ASSERT_TRUE(page->wait_until(prompt_reads("Enter a slug for this template:")));
  ASSERT_TRUE(page->click(el::with_text(".dialog-overlay .dialog-button", "Cancel")));
  // The overlay has to be gone before the save button is clicked again, since the second round
  // waits for the same first question.
  ASSERT_TRUE(page->wait_until("!" + el::css(".dialog-overlay")));

  // The name typed over, the slug made of it taken with Enter, a description typed.
  ASSERT_TRUE(page->click(save_as));
  ASSERT_TRUE(page->wait_until(prompt_reads("Enter a name for this template:")));
  ASSERT_TRUE(page->type_into(prompt, "Deploy: Staging!"));
  // type_into has already seen the full text in the field, so Return cannot overtake the typing.
  x_key("Return");
  ASSERT_TRUE(page->wait_until(prompt_reads("Enter a slug for this template:")));
  // "Deploy: Staging!" becomes lower case, the colon and space together become one hyphen, and the
  // final mark leaves nothing behind.
  EXPECT_TRUE(page->wait_until("(" + prompt + ").value === 'deploy-staging'"));
  // No click is made in this prompt, so the test waits for the input to have the focus; otherwise
  // Return could go elsewhere.
  ASSERT_TRUE(page->wait_until("document.activeElement === " + prompt));
  x_key("Return");
  ASSERT_TRUE(page->wait_until(prompt_reads("Enter a description (optional):")));
  ASSERT_TRUE(page->type_into(prompt, "Ships the build"));
  ASSERT_TRUE(page->click(ok_button));

  EXPECT_TRUE(page->wait_until(
      el::with_text(".notification-message", "\"Deploy: Staging!\" has been saved as a template")));
  // The editor stays open on the widget.
  EXPECT_TRUE(page->wait_until(el::with_text(".editor h2", "New Widget")));
  std::vector<json::Value> templates;
  // The notice in the page can come before the file is complete, so the folder is polled. Exactly
  // one record also shows that the cancelled round stored none.
  ASSERT_TRUE(poll([&] {
    templates = read_records(home.data_dir() / "templates");
    return templates.size() == 1;
  })) << templates.size()
      << " template files";
  const auto &t = templates.front();
  EXPECT_EQ(text_of(t, "name"), "Deploy: Staging!");
  EXPECT_EQ(text_of(t, "slug"), "deploy-staging");
  EXPECT_EQ(text_of(t, "description"), "Ships the build");
  EXPECT_EQ(text_of(t, "category"), "custom");
  // An absent member would give the placeholder text, so this also shows that an empty list was
  // written.
  EXPECT_EQ(member(t, "tags"), json::Value::array());
  EXPECT_EQ(text_of(member(t, "action"), "command"), "echo deploy");
  // The test does not choose a shell, so this is the value the editor filled in by itself.
  EXPECT_EQ(text_of(member(t, "action"), "shell"), "bash");
  // One file per template, named by its id.
  EXPECT_TRUE(
      std::filesystem::exists(home.data_dir() / "templates" / (text_of(t, "id") + ".json")));
}

// The file is named after the template's id, as the program does for its own. The name, command
// and background colour come back in the checks on the dropped widget, so change them together.
void seed_template(const std::filesystem::path &dir) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tpl-ping.json") << R"json({"id": "tpl-ping", "slug": "ping", "name": "Ping",
    "description": "Checks the gateway", "appearance": {"color": "#ffffff",
    "backgroundColor": "#0066cc", "borderColor": "#003366", "borderWidth": 2, "borderRadius": 6,
    "icon": "Activity", "fontSize": 13, "width": 140, "height": 40},
    "action": {"type": "command", "shell": "bash", "command": "ping -c 1 127.0.0.1"},
    "category": "custom", "tags": [],
    "createdAt": "2024-01-01T00:00:00.000Z", "updatedAt": "2024-01-01T00:00:00.000Z"})json";
}

// The template is seeded before the start, so the panel has it to show. The test then follows one
// drag from the panel to the page's notice, the new widget and the stored record.
TEST_F(AuthoringTest, ATemplateDraggedFromThePanelLandsOnTheCanvasWhereItIsDropped) {
  seed_template(home.data_dir() / "templates");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Widget Templates']")));
  const std::string item = el::with_text(".template-item .template-name", "Ping");
  ASSERT_TRUE(page->wait_until(item));
  // Measured before the drag; its size later gives the expected drop position, with the same
  // fractions that html_drag gets.
  auto canvas = element_rect(*main, ".dashboard-container");
  ASSERT_TRUE(canvas);

  // Out of the panel, over the canvas beside it: the panel steps aside for the drop.
  ASSERT_TRUE(page->html_drag(item, el::css(".dashboard-container"), 0.75, 0.5));
  // The style is checked after the drop, so the panel has to stay hidden and not just step aside
  // during the drag.
  EXPECT_TRUE(page->wait_until("getComputedStyle(" + el::css(".template-overlay") +
                               ").display === 'none'"));
  EXPECT_TRUE(page->wait_until(el::with_text(".notification-title", "Widget Created")));
  EXPECT_TRUE(page->wait_until(el::with_text(".widget", "Ping")));

  // The widget on the canvas may appear before the file is written, so the record is awaited
  // separately.
  auto widgets = wait_for_widgets(1);
  ASSERT_TRUE(widgets);
  const auto &widget = widgets->front();
  EXPECT_EQ(text_of(widget, "name"), "Ping");
  EXPECT_EQ(text_of(member(widget, "action"), "command"), "ping -c 1 127.0.0.1");
  EXPECT_EQ(text_of(member(widget, "appearance"), "backgroundColor"), "#0066cc");
  // At the drop point in canvas units (zoom 1, not scrolled), snapped to the 20 px grid.
  const auto &position = member(widget, "position");
  const double x = member(position, "x").as_double(), y = member(position, "y").as_double();
  // A remainder of exactly 0 is a fair test, since multiples of 20 are held exactly in a double.
  EXPECT_EQ(std::fmod(x, 20), 0);
  EXPECT_EQ(std::fmod(y, 20), 0);
  // Snapping to the nearest multiple of 20 moves a coordinate by at most 10, and the extra 0.5
  // leaves room for fractions of a pixel. A canvas 1010 wide gives 757.5, which snaps to 760, 2.5
  // away.
  EXPECT_NEAR(x, canvas->width * 0.75, 10.5);
  EXPECT_NEAR(y, canvas->height * 0.5, 10.5);
}

} // namespace
