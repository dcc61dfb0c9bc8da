// Themes in the real main page: a custom theme made in the theme panel with the GTK colour
// chooser, made active, and the switcher in the tab strip.
#include "gui/authoring_support.h"

#include "json/reader.h"

#include <fstream>
#include <iterator>
#include <map>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;

namespace {

std::string read_text(const std::filesystem::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

const char *const bg_token =
    "getComputedStyle(document.documentElement).getPropertyValue('--bg-primary').trim()";

struct StoredTheme {
  std::string id, bg_primary;
};
// The custom themes of themes.json by name.
std::map<std::string, StoredTheme> stored_themes(const PrivateHome &home) {
  std::map<std::string, StoredTheme> out;
  auto list = read_record(home.data_dir() / "themes" / "themes.json");
  if (!list || !list->is_array())
    return out;
  for (const auto &theme : list->as_array()) {
    const auto *colors = theme.find("colors");
    out[text_of(theme, "name")] = {text_of(theme, "id"),
                                   colors ? text_of(*colors, "bgPrimary") : "<none>"};
  }
  return out;
}

// Picks a colour in the GTK colour chooser the web view opened, as a user does: the custom
// colour button, the colour typed into its entry, then Select.
void choose_in_colour_dialog(const std::string &hex) {
  GtkWindow *dialog = nullptr;
  ASSERT_TRUE(poll([&] { return (dialog = find_dialog("Select Color")) != nullptr; }));
  gtk_window_present(dialog);
  ASSERT_TRUE(poll([&] { return gtk_window_has_toplevel_focus(dialog); }));
  GtkWidget *custom_label = find_widget(GTK_WIDGET(dialog), "GtkLabel", "Custom");
  ASSERT_NE(custom_label, nullptr);
  // The "+" swatch sits in the row under the "Custom" heading.
  GtkWidget *row = nullptr;
  GtkWidget *parent = gtk_widget_get_parent(custom_label);
  GList *kids = gtk_container_get_children(GTK_CONTAINER(parent));
  for (GList *k = g_list_find(kids, custom_label); k && !row; k = k->next)
    if (k->data != custom_label)
      row = GTK_WIDGET(k->data);
  g_list_free(kids);
  ASSERT_TRUE(click_widget(row, "GtkColorSwatch"));
  GtkWidget *entry = nullptr;
  ASSERT_TRUE(poll([&] {
    entry = find_widget(GTK_WIDGET(dialog), "GtkEntry");
    return entry && gtk_widget_get_mapped(entry);
  }));
  ASSERT_TRUE(click_widget(entry));
  ASSERT_TRUE(poll([&] { return gtk_widget_has_focus(entry); }));
  x_chord({"Control_L", "a"});
  x_type(hex + "\n");
  ASSERT_TRUE(click_widget(GTK_WIDGET(dialog), "GtkButton", "Select"));
  ASSERT_TRUE(poll([&] { return find_dialog("Select Color") == nullptr; }));
}

TEST_F(AuthoringTest, ACustomThemeTakesAColourFromTheChooserAndTheSwitcherChangesThemes) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->wait_until(std::string(bg_token) + " === '#ffffff'"));
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Themes']")));
  ASSERT_TRUE(page->click(el::with_text(".theme-panel button", "New Theme")));
  ASSERT_TRUE(page->wait_until(el::with_text(".theme-editor h3", "New Theme")));
  ASSERT_TRUE(page->type_into(el::field("Theme Name", el::css(".theme-editor")), "Harbour Night"));
  // Every colour field fits the editor's width: nothing hides behind a sideways scroll.
  EXPECT_TRUE(page->wait_until("(" + el::css(".theme-editor-body") + ").scrollWidth <= (" +
                               el::css(".theme-editor-body") + ").clientWidth"));

  const std::string primary_picker =
      el::inside(el::with_text(".theme-editor .colour-group h4", "Background Colors"),
                 ".colour-group", ".color-picker[aria-label='Primary']");
  ASSERT_TRUE(page->click(primary_picker));
  ASSERT_NO_FATAL_FAILURE(choose_in_colour_dialog("#123456"));
  const std::string primary_text = el::inside(primary_picker, ".color-row", ".color-text");
  EXPECT_TRUE(page->wait_until("(" + primary_text + ").value === '#123456'"))
      << page->js("return (" + primary_text + ").value;").value_or("<no answer>");

  ASSERT_TRUE(page->click(el::with_text(".theme-editor-footer button", "Save Theme")));
  ASSERT_TRUE(page->wait_until("!" + el::css(".theme-editor")));
  std::map<std::string, StoredTheme> themes;
  EXPECT_TRUE(poll([&] { return (themes = stored_themes(home)).count("Harbour Night") == 1; }));
  EXPECT_EQ(themes["Harbour Night"].bg_primary, "#123456");
  // Saved, not made active: the page keeps its colours until the theme is chosen.
  EXPECT_EQ(page->js(std::string("return ") + bg_token + ";"), "\"#ffffff\"");
  const std::string entry = el::inside(el::with_text(".theme-entry .theme-name", "Harbour Night"),
                                       ".theme-entry", ".theme-info");
  ASSERT_TRUE(page->click(entry));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#123456'"));
  EXPECT_TRUE(page->wait_until(el::css(".theme-entry.active") + " === (" + entry +
                               ").closest('.theme-entry')"));
  ASSERT_TRUE(page->click(el::css(".theme-panel-header button[title='Close']")));
  ASSERT_TRUE(page->wait_until("!" + el::css(".theme-panel")));

  // The switcher: Light and Dark at one click each, the others from its menu.
  const auto active_file = home.data_dir() / "themes" / "active-theme.txt";
  ASSERT_TRUE(page->click(el::css(".theme-switcher button[title='Light Theme']")));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#ffffff'"));
  EXPECT_TRUE(poll([&] { return read_text(active_file) == "theme-light"; }));
  ASSERT_TRUE(page->click(el::css(".theme-switcher button[title='Dark Theme']")));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#1f2937'"));
  EXPECT_TRUE(poll([&] { return read_text(active_file) == "theme-dark"; }));

  ASSERT_TRUE(page->click(el::css(".theme-switcher button[title='More Themes']")));
  const std::string menu_entry = el::with_text(".theme-dropdown-menu .menu-entry", "Harbour Night");
  ASSERT_TRUE(page->wait_until(menu_entry));
  // A dark red component: listed with the dark themes.
  EXPECT_TRUE(page->wait_until("__t((" + menu_entry +
                               ").closest('.menu-section').querySelector('.menu-section-title')"
                               ".textContent) === 'Dark Themes'"));
  // Resting on an entry tries it on; leaving it brings the active theme back.
  ASSERT_TRUE(page->hover(el::with_text(".theme-dropdown-menu .menu-entry", "Midnight Blue")));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#0f172a'"));
  ASSERT_TRUE(page->hover(el::css(".theme-dropdown-menu .menu-header")));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#1f2937'"));
  ASSERT_TRUE(page->click(menu_entry));
  EXPECT_TRUE(page->wait_until("!" + el::css(".theme-dropdown-menu")));
  EXPECT_TRUE(page->wait_until(std::string(bg_token) + " === '#123456'"));
  EXPECT_TRUE(poll([&] { return read_text(active_file) == themes["Harbour Night"].id; }))
      << read_text(active_file);
}

} // namespace
