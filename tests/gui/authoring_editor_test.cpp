// The widget editor in the real main page, driven with the pointer and the keyboard.
#include "gui/authoring_support.h"

#include <fstream>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;

namespace {

// A missing key gives a reference to a static "<missing>" string instead of null, so a comparison
// fails with a readable value and calls can be nested. Otherwise the reference points into
// `record`, which must outlive it.
const json::Value &member(const json::Value &record, const char *key) {
  static const json::Value missing = json::Value::string("<missing>");
  const auto *v = record.find(key);
  return v ? *v : missing;
}

// An absent key and a value that is not a number both give -1, which none of the numbers expected
// in these tests equals.
double number_of(const json::Value &record, const char *key) {
  const auto &v = member(record, key);
  return v.is_number() ? v.as_double() : -1;
}

// Fills in the command form from top to bottom, then compares the stored record with what was
// entered. Options are chosen before the fields that go with them: monitoring before its interval,
// the validation rule before its exit code.
TEST_F(AuthoringTest, ANewCommandWidgetIsStoredAsTheEditorShowedIt) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->click(el::css(".add-widget-btn")));
  ASSERT_TRUE(page->wait_until(el::with_text(".editor h2", "New Widget")));
  ASSERT_TRUE(page->type_into(el::field("Widget Text"), "Say hi"));
  ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", "Command")));
  // The cards fold away and the command form shows, its shell one that exists here.
  ASSERT_TRUE(page->wait_until(el::with_text(".action-current strong", "Command")));
  // The shell is never chosen by the test: this is the form's own preselection, and the stored
  // "shell" is compared with the same value further down.
  EXPECT_TRUE(page->wait_until("(" + el::field("Shell Type") + ").value === 'bash'"));
  ASSERT_TRUE(page->type_into(el::field("Command"), "echo hello from the editor"));
  ASSERT_TRUE(page->click(el::with_text(".segment", "External (OS)")));
  ASSERT_TRUE(page->click(el::with_text(".form-checkbox", "Auto close on completion")));
  ASSERT_TRUE(page->click(el::with_text(".form-checkbox", "Enable monitoring")));
  ASSERT_TRUE(page->type_into(el::field("Interval (s)"), "45"));
  ASSERT_TRUE(page->choose_option(el::field("Validation"), "Exit Code Validation"));
  ASSERT_TRUE(page->type_into(el::field("Expected Exit Code"), "3"));
  ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Create")));

  // The editor must be gone before the page and the stored workspace are looked at, since Create
  // is what hands the widget over.
  ASSERT_TRUE(page->wait_until("!" + el::css(".editor")));
  EXPECT_TRUE(page->wait_until(el::with_text(".widget", "Say hi")));
  auto widgets = wait_for_widgets(1);
  ASSERT_TRUE(widgets);
  const auto &widget = widgets->front();
  EXPECT_EQ(text_of(widget, "name"), "Say hi");
  EXPECT_EQ(member(widget, "quickAccess"), json::Value::boolean(false));
  const auto &action = member(widget, "action");
  EXPECT_EQ(text_of(action, "type"), "command");
  EXPECT_EQ(text_of(action, "shell"), "bash");
  EXPECT_EQ(text_of(action, "command"), "echo hello from the editor");
  // The "External (OS)" segment has no text of its own in the record; it is stored as this flag.
  EXPECT_EQ(member(action, "openInTerminal"), json::Value::boolean(true));
  EXPECT_EQ(member(action, "autoClose"), json::Value::boolean(true));
  // Nothing was typed for the timeout, so 60 is the form's default, while the interval of 45
  // replaces whatever the form offered.
  EXPECT_EQ(number_of(action, "timeout"), 60);
  EXPECT_EQ(number_of(action, "interval"), 45);
  const auto &validation = member(action, "validation");
  EXPECT_EQ(text_of(validation, "mode"), "exitCode");
  // Typed as text but stored as a JSON number: the string "3" would come back from number_of as -1
  // and fail here.
  EXPECT_EQ(number_of(validation, "expectedExitCode"), 3);
  // A new widget's look, with the size it had in the editor.
  const auto &look = member(widget, "appearance");
  EXPECT_EQ(text_of(look, "backgroundColor"), "var(--bg-primary)");
  EXPECT_EQ(number_of(look, "width"), 120);
  EXPECT_EQ(number_of(look, "height"), 36);
  EXPECT_EQ(number_of(look, "borderRadius"), 8);
}

// Goes through the cards within one open editor, without saving, and measures the editor body
// after each choice. Each pass therefore starts from the form the previous one left.
TEST_F(AuthoringTest, EveryActionFormFitsTheEditorOfTheFirstWindowSize) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The fit is only worth measuring at this width; in a wider window a form that is too wide could
  // pass unnoticed.
  ASSERT_EQ(x_geometry(*main).width, 800u);
  ASSERT_TRUE(page->click(el::css(".add-widget-btn")));
  const std::string body = el::css(".editor-body");
  struct Case {
    const char *card, *rule; // the validation rule chosen, when the form has one
  };
  // "Command" comes twice so that its form is measured both without a validation rule and with one
  // chosen.
  const Case cases[] = {
      {"Command", nullptr},
      {"Command", "Exit Code Validation"},
      {"HTTP Monitoring", "JSON Path Validation"},
      {"File/Directory/Program", nullptr},
      {"Open Browser", nullptr},
      {"None", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.card) + " " + (c.rule ? c.rule : ""));
    // The script's answer arrives as text, hence the comparison with "true". Right after the
    // editor opens the cards are already in view and there is no Change button; once a type is
    // chosen, Change has to bring the cards back before the next one can be clicked.
    if (page->js("return Boolean(" + el::css(".action-current button") + ");") == "true") {
      ASSERT_TRUE(page->click(el::with_text(".action-current button", "Change")));
    }
    ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", c.card)));
    // A null rule leaves the validation as the form shows it.
    if (c.rule) {
      ASSERT_TRUE(page->choose_option(el::field("Validation"), c.rule));
    }
    // Nothing hides behind a sideways scroll, the Quick Access box with its help button too.
    EXPECT_TRUE(page->wait_until("(" + body + ").scrollWidth <= (" + body + ").clientWidth"))
        << page->js("return [(" + body + ").scrollWidth, (" + body + ").clientWidth];")
               .value_or("");
    // The help button is looked for with every card but "None".
    if (std::string(c.card) != "None") {
      EXPECT_TRUE(page->reveal(el::css(".quick-access-toggle .help-button")));
    }
  }
}

// Checks pixels on the screen rather than computed styles, because a list drawn by the toolkit can
// differ from what the style sheet says.
TEST_F(AuthoringTest, TheEditorsListsTakeTheThemeColoursInTheDarkTheme) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->click(el::css(".theme-switcher button[title='Dark Theme']")));
  // Waits until the root element's variable has the dark value, the same #1f2937 expected on the
  // screen below, so that no field is sampled while the light theme is still in force.
  ASSERT_TRUE(page->wait_until("getComputedStyle(document.documentElement)"
                               ".getPropertyValue('--bg-primary').trim() === '#1f2937'"));
  ASSERT_TRUE(page->click(el::css(".add-widget-btn")));
  ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", "Command")));
  // The field's own ground, just inside its frame and clear of its text: the theme's, not a
  // light one drawn by the toolkit under light text.
  for (const char *label : {"Shell Type", "Validation"}) {
    SCOPED_TRACE(label);
    auto rect = page->reveal(el::field(label));
    ASSERT_TRUE(rect);
    // Gives the revealed field time to be painted: the colour is read from the screen, which can
    // lag behind the page's layout.
    settle(100ms);
    // Four pixels in from the left edge, at half height: a field at (100, 200) that is 30 high is
    // sampled at (104, 215).
    EXPECT_EQ(screen_colour({rect->x + 4, rect->y + rect->height / 2}), "#1f2937");
  }
}

// A monitor widget of the user's, the only one of the workspace.
void seed_monitor_widget(const std::filesystem::path &workspace_file) {
  // The temporary stream closes at the end of this statement, so the whole file is on disk when
  // the function returns. The action has a "url", which a command action should not keep after the
  // switch.
  std::ofstream(workspace_file) << R"json({"id": "ws-authoring", "name": "Authoring", "widgets": [
    {"id": "w-health", "name": "Health", "appearance": {"color": "var(--text-primary)",
     "backgroundColor": "var(--bg-primary)", "borderColor": "var(--border-color)",
     "borderWidth": 1, "borderRadius": 8, "icon": "", "fontSize": 14, "width": 120, "height": 36},
     "action": {"type": "monitor", "url": "http://127.0.0.1:9/health", "method": "GET",
     "interval": 30, "validation": {"mode": "none"}}, "position": {"x": 40, "y": 40}}],
    "layout": {"type": "grid", "gridSize": 20, "snapToGrid": true, "zoom": 1},
    "createdAt": "2024-01-01T00:00:00.000Z", "updatedAt": "2024-01-01T00:00:00.000Z"})json";
}

// Turns a stored monitor widget into a command widget, follows the warnings through three texts in
// the same field, then saves and reads the action back.
TEST_F(AuthoringTest, SwitchingAWidgetToADangerousCommandShowsTheRiskWarnings) {
  // Has to come before start(), so that the program finds the widget when it loads the workspace.
  seed_monitor_widget(workspace_file());
  ASSERT_NO_FATAL_FAILURE(start());
  // A workspace with widgets opens in run mode: the user switches to edit mode first.
  ASSERT_TRUE(page->click(el::with_text(".mode-half", "Edit")));
  ASSERT_TRUE(page->double_click(el::with_text(".widget", "Health")));
  ASSERT_TRUE(page->wait_until(el::with_text(".editor h2", "Edit Widget")));
  ASSERT_TRUE(page->wait_until(el::with_text(".action-current strong", "HTTP Monitoring")));
  ASSERT_TRUE(page->click(el::with_text(".action-current button", "Change")));
  ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", "Command")));
  ASSERT_TRUE(page->type_into(el::field("Command"), "sudo rm -rf /tmp/build"));

  // Joins all warnings into one string of "severity-x: text" parts separated by " | ", so a single
  // comparison covers their number, order, severity and wording. Without warnings the result is
  // the empty string.
  const std::string warnings =
      "[...document.querySelectorAll('.security-warning')].map((e) => e.className.split(' ')"
      ".find((c) => c.startsWith('severity-')) + ': ' + __t(e.textContent)).join(' | ')";
  // The command sets off both rules at once: "rm -rf" gives the high warning, listed first, and
  // "sudo" the medium one.
  const std::string expected = "severity-high: Recursive force deletion detected | "
                               "severity-medium: Elevated privilege execution detected";
  EXPECT_TRUE(page->wait_until(warnings + " === '" + expected + "'"))
      << page->js("return " + warnings + ";").value_or("<no answer>");
  // The warnings follow the text; a harmless command has none.
  ASSERT_TRUE(page->type_into(el::field("Command"), "ls /tmp/build"));
  // This also needs type_into to replace the old text: if "sudo rm -rf" were still in the field,
  // its warnings would remain.
  EXPECT_TRUE(page->wait_until(warnings + " === ''"));
  // They only advise: the dangerous command can still be saved.
  ASSERT_TRUE(page->type_into(el::field("Command"), "sudo rm -rf /tmp/build"));
  // Save is clicked only once the warning is back, which shows that the widget is saved while the
  // warning stands.
  EXPECT_TRUE(page->wait_until(el::css(".security-warning.severity-high")));
  ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Save")));
  ASSERT_TRUE(page->wait_until("!" + el::css(".editor")));
  std::optional<json::Value> action;
  // The seeded file already holds one widget, so waiting for the count alone would succeed at once
  // with the old monitor action. The poll goes on until the stored type has become "command".
  EXPECT_TRUE(poll([&] {
    auto widgets = stored_widgets();
    // The action is copied out because `widgets` ends with each try, while the checks after the
    // poll still need the value.
    if (widgets && widgets->size() == 1)
      action = member(widgets->front(), "action");
    return action && text_of(*action, "type") == "command";
  }));
  ASSERT_TRUE(action);
  EXPECT_EQ(text_of(*action, "command"), "sudo rm -rf /tmp/build");
  EXPECT_EQ(text_of(*action, "shell"), "bash");
  // The old url must be gone: the command action replaces the monitor action and is not merged
  // into it.
  EXPECT_EQ(action->find("url"), nullptr);
}

} // namespace
