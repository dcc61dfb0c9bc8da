// With the pointer alone, a user makes a widget of each action type, a template and a theme,
// quits, starts the program again and finds them all.
#include "gui/authoring_support.h"

#include "json/writer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;

namespace {

// An absent key gives a shared placeholder text instead of a null pointer, so a comparison fails
// as a plain mismatch. The reference points into the record otherwise, so the record must outlive
// it.
const json::Value &member(const json::Value &record, const char *key) {
  static const json::Value missing = json::Value::string("<missing>");
  const auto *v = record.find(key);
  return v ? *v : missing;
}

// This is an expression, not a value: each use reads the colour in force at that moment. The trim
// drops white space that a custom property's value may carry.
const char *const bg_token =
    "getComputedStyle(document.documentElement).getPropertyValue('--bg-primary').trim()";

// Adds a helper that goes from the canvas menu to a stored widget by clicks. A failed ASSERT in it
// leaves just the helper, so the test wraps each call in ASSERT_NO_FATAL_FAILURE.
class MouseOnly : public AuthoringTest {
protected:
  // Opens the editor for a new widget from the canvas menu at its own place on the canvas, gives
  // it an icon and an action type, lets `fill` set the form, and creates it.
  void add_widget(const std::string &card, const std::string &icon,
                  const std::function<void()> &fill, size_t count_after) {
    // Three a row on the left, clear of the notices at the top right.
    const size_t n = count_after - 1;
    // count_after includes the new widget, so it must be at least 1 and n counts from zero. The
    // first widget goes to (30, 160); the fifth has n = 4, column 1 and row 1, and goes to (210,
    // 260). Button 3 opens the context menu.
    ASSERT_TRUE(page->click(el::css(".dashboard-container"), 3,
                            {30 + 180 * double(n % 3), 160 + 100 * double(n / 3)}));
    ASSERT_TRUE(page->click(el::with_text(".context-menu .menu-item", "Add Widget")));
    ASSERT_TRUE(page->wait_until(el::with_text(".editor h2", "New Widget")));
    ASSERT_TRUE(page->click(el::css(".editor .icon-field")));
    // The icon name is pasted between single quotes in the selector, so it must not contain one.
    ASSERT_TRUE(page->click(el::css(".icon-dialog .icon-choice[title='" + icon + "']")));
    ASSERT_TRUE(page->wait_until("!" + el::css(".icon-dialog")));
    ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", card)));
    // An ASSERT inside fill returns from the lambda alone; this check carries the failure on and
    // stops before Create is clicked.
    ASSERT_NO_FATAL_FAILURE(fill());
    ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Create")));
    ASSERT_TRUE(page->wait_until("!" + el::css(".editor")));
    // A closed editor does not show that the widget was saved, so the workspace file is awaited as
    // well. The next widget, or the restart, then begins from stored data.
    ASSERT_TRUE(wait_for_widgets(count_after));
  }
};

std::map<std::string, json::Value> widgets_by_type(const json::Value::Array &widgets) {
  std::map<std::string, json::Value> out;
  for (const auto &w : widgets)
    out.emplace(text_of(member(w, "action"), "type"), w);
  return out;
}

// Everything is made through the page first, then checked after the restart both in the page and
// in the workspace file. The names kept across the restart are plain strings and expressions, so
// they do not depend on the old page.
TEST_F(MouseOnly, WidgetsOfEveryTypeATemplateAndAThemeAreThereAfterARestart) {
  const auto home_dir = home.path() / "home";
  // Both files must exist before the file dialogs look for them. Each stream is a temporary that
  // closes at the end of its statement, so the text is written out by then.
  std::ofstream(home_dir / "notes.sh") << "echo from notes\n";
  std::ofstream(home_dir / "my-browser") << "#!/bin/sh\n";
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string ok_button = el::with_text(".dialog-overlay .dialog-button", "OK");

  ASSERT_NO_FATAL_FAILURE(add_widget(
      "None", "Star", [] {}, 1));
  ASSERT_NO_FATAL_FAILURE(add_widget(
      "Command", "Terminal",
      [&] {
        ASSERT_TRUE(page->click(el::with_text(".segment", "External (OS)")));
        // Kept as a template too: each question answered with its default.
        ASSERT_TRUE(page->click(el::css(".editor button[title='Save as Template']")));
        // Waiting for each question in turn matters because ok_button matches the OK of whichever
        // dialog is open; without the wait, a click could land on the previous one.
        for (const char *question :
             {"Enter a name for this template:", "Enter a slug for this template:",
              "Enter a description (optional):"}) {
          ASSERT_TRUE(page->wait_until(el::with_text(".dialog-overlay .dialog-message", question)));
          ASSERT_TRUE(page->click(ok_button));
        }
        ASSERT_TRUE(page->wait_until(el::with_text(".notification-title", "Template Saved")));
      },
      2));
  // The label must lead to a select here, because choose_option reads selectedOptions. The choice
  // is checked after the restart as the action's method.
  ASSERT_NO_FATAL_FAILURE(add_widget(
      "HTTP Monitoring", "Activity",
      [&] { ASSERT_TRUE(page->choose_option(el::field("URL"), "POST")); }, 3));
  ASSERT_NO_FATAL_FAILURE(add_widget(
      "File/Directory/Program", "Folder",
      [&] {
        ASSERT_TRUE(page->click(el::with_text(".file-input button", "Browse...")));
        ASSERT_TRUE(pick_in_file_dialog("notes.sh"));
        const std::string path = el::field("File or Program Path");
        // The end of the path is enough at this point; the full path is compared after the
        // restart.
        ASSERT_TRUE(page->wait_until("(" + path + ").value.endsWith('/notes.sh')"));
        // A script's path offers a look at its text.
        ASSERT_TRUE(page->hover(el::css(".file-input .preview-button")));
        // Until the preview box exists, ?. gives undefined and __t turns that into an empty text,
        // so the poll goes on instead of throwing. __t also trims the newline at the end of the
        // file.
        EXPECT_TRUE(page->wait_until("__t(" + el::css(".file-input .preview-box") +
                                     "?.textContent) === 'echo from notes'"));
      },
      4));
  ASSERT_NO_FATAL_FAILURE(add_widget(
      "Open Browser", "Globe",
      [&] {
        ASSERT_TRUE(
            page->choose_option(el::css(".browser-label + .form-select select"), "Custom Path..."));
        ASSERT_TRUE(page->click(el::with_text(".file-input button", "Browse...")));
        ASSERT_TRUE(pick_in_file_dialog("my-browser"));
        ASSERT_TRUE(page->wait_until("(" + el::field("Browser Executable Path") +
                                     ").value.endsWith('/my-browser')"));
        ASSERT_TRUE(
            page->click(el::with_text(".form-checkbox", "Open in private mode (incognito)")));
      },
      5));

  // A theme: a colour from the chooser's palette, saved and made active.
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Themes']")));
  ASSERT_TRUE(page->click(el::with_text(".theme-panel button", "New Theme")));
  // Going through the group's heading picks the "Primary" of the background colours, even if
  // another group has a picker with the same label.
  const std::string picker =
      el::inside(el::with_text(".theme-editor .colour-group h4", "Background Colors"),
                 ".colour-group", ".color-picker[aria-label='Primary']");
  const std::string text = el::inside(picker, ".color-row", ".color-text");
  ASSERT_TRUE(page->click(picker));
  GtkWindow *chooser = nullptr;
  ASSERT_TRUE(poll([&] { return (chooser = find_dialog("Select Color")) != nullptr; }));
  // No particular swatch is asked for, so the test reads back the colour it got and compares with
  // that later.
  ASSERT_TRUE(click_widget(GTK_WIDGET(chooser), "GtkColorSwatch"));
  ASSERT_TRUE(click_widget(GTK_WIDGET(chooser), "GtkButton", "Select"));
  // The field has to change before it is read, or the old value could be taken for the chosen one.
  // This needs a swatch that is not white.
  ASSERT_TRUE(page->wait_until("(" + text + ").value !== '#ffffff'"));
  auto colour = page->js("return (" + text + ").value;");
  ASSERT_TRUE(colour);
  ASSERT_TRUE(page->click(el::with_text(".theme-editor-footer button", "Save Theme")));
  ASSERT_TRUE(page->click(el::inside(el::with_text(".theme-entry .theme-name", "New Theme"),
                                     ".theme-entry", ".theme-info")));
  // js answers in JSON, so the colour already has its quotes and can stand in the condition as a
  // string literal.
  ASSERT_TRUE(page->wait_until(std::string(bg_token) + " === " + *colour));
  ASSERT_TRUE(page->click(el::css(".theme-panel-header button[title='Close']")));

  // This replaces the page driver; expressions built earlier, such as ok_button, hold no element
  // and would still work.
  ASSERT_NO_FATAL_FAILURE(restart());

  // The canvas shows the five widgets, each with its icon, and the theme is the active one.
  EXPECT_TRUE(
      page->wait_until("document.querySelectorAll('.widget .widget-icon svg').length === 5"));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === " + *colour));
  auto widgets = stored_widgets();
  ASSERT_TRUE(widgets);
  auto by_type = widgets_by_type(*widgets);
  // by_type[...] adds an empty value for an absent key, so the number of types is checked before
  // the lookups below.
  ASSERT_EQ(by_type.size(), 5u);
  const std::pair<const char *, const char *> icons[] = {{"none", "Star"},
                                                         {"command", "Terminal"},
                                                         {"monitor", "Activity"},
                                                         {"file", "Folder"},
                                                         {"browser", "Globe"}};
  for (auto [type, icon] : icons)
    EXPECT_EQ(text_of(member(by_type[type], "appearance"), "icon"), icon) << type;
  EXPECT_EQ(member(member(by_type["command"], "action"), "openInTerminal"),
            json::Value::boolean(true));
  EXPECT_EQ(text_of(member(by_type["monitor"], "action"), "method"), "POST");
  EXPECT_EQ(text_of(member(by_type["file"], "action"), "path"), (home_dir / "notes.sh").string());
  const auto &browser = member(by_type["browser"], "action");
  EXPECT_EQ(text_of(browser, "browser"), (home_dir / "my-browser").string());
  // The picked path is stored in "browser" itself, and customPath stays null.
  EXPECT_TRUE(member(browser, "customPath").is_null());
  EXPECT_EQ(member(browser, "privateMode"), json::Value::boolean(true));

  // The file widget opens in the editor as it was made.
  ASSERT_TRUE(page->click(el::with_text(".mode-half", "Edit")));
  // The id comes from the workspace file, which ties the widget on the canvas to the record just
  // checked.
  ASSERT_TRUE(page->double_click(
      el::css(".widget[data-widget-id='" + text_of(by_type["file"], "id") + "']")));
  EXPECT_TRUE(page->wait_until(el::with_text(".action-current strong", "File/Directory/Program")));
  EXPECT_TRUE(page->wait_until("(" + el::field("File or Program Path") +
                               ").value === " + json::quote((home_dir / "notes.sh").string())));
  ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Cancel")));

  // The template in its panel, the theme active in the theme panel.
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Widget Templates']")));
  // This is the name that the first question offered and that OK accepted.
  EXPECT_TRUE(page->wait_until(el::with_text(".template-item .template-name", "My Template")));
  ASSERT_TRUE(page->click(el::css(".template-panel-header button[title='Close']")));
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Themes']")));
  // The name is read from the entry marked active, so a theme that is merely listed would not
  // pass.
  EXPECT_TRUE(page->wait_until("__t(" + el::css(".theme-entry.active .theme-name") +
                               "?.textContent) === 'New Theme'"));
}

} // namespace
