// New widgets from the editor of the real main page: the browser choice the first time it opens,
// what is selected after Create, and a name typed at full speed that a click or a key follows.
#include "gui/authoring_support.h"

#include "json/writer.h"

#include <algorithm>
#include <fstream>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;
namespace fs = std::filesystem;

namespace {

// A stand-in browser: a desktop entry of the user's own that handles http, and its program.
void install_standin_browser(const PrivateHome &home, const std::string &id,
                             const std::string &name) {
  const auto program = home.path() / id;
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(home.path() / "data" / "applications");
  std::ofstream(home.path() / "data" / "applications" / (id + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
}

TEST_F(AuthoringTest, TheBrowserChoiceListsTheInstalledBrowsersTheFirstTimeItOpens) {
  install_standin_browser(home, "standin-alpha", "Stand-in Alpha");
  install_standin_browser(home, "standin-beta", "Stand-in Beta");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(page->click(el::css(".add-widget-btn")));
  ASSERT_TRUE(page->click(el::with_text(".type-card .type-label", "Open Browser")));
  const std::string choice = el::css(".browser-label + .form-select select");
  ASSERT_TRUE(page->wait_until(choice));
  // The user waits while the spinner by the label turns.
  ASSERT_TRUE(page->wait_until("!" + el::css(".browser-label .spinner")));

  ASSERT_TRUE(page->click(choice));
  GtkTreeView *list = nullptr;
  ASSERT_TRUE(poll([&] { return (list = open_drop_down_list()) != nullptr; }));
  auto entries = row_texts(gtk_tree_view_get_model(list));
  x_key("Escape");
  EXPECT_TRUE(poll([&] { return open_drop_down_list() == nullptr; }));
  // The fixed two first, then the installed ones (in the desktop's order, sorted here).
  ASSERT_GE(entries.size(), 2u);
  std::sort(entries.begin() + 2, entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"System Default", "Custom Path...", "Stand-in Alpha",
                                               "Stand-in Beta"}));
}

TEST_F(AuthoringTest, AfterCreateOnlyTheNewWidgetIsSelected) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto create = [&](const std::string &text) {
    ASSERT_TRUE(page->click(el::css("button[title='Add Widget (N)']")));
    ASSERT_TRUE(page->wait_until(el::with_text(".editor h2", "New Widget")));
    ASSERT_TRUE(page->type_into(el::field("Widget Text"), text));
    ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Create")));
    ASSERT_TRUE(page->wait_until("!" + el::css(".editor")));
  };
  // The widgets whose selection handles are drawn, by their text.
  auto with_handles = [&] {
    return page->js("return [...document.querySelectorAll('.widget')]"
                    ".filter((w) => w.querySelector('.resize-handle'))"
                    ".map((w) => w.textContent.trim());");
  };
  ASSERT_NO_FATAL_FAILURE(create("First"));
  ASSERT_TRUE(page->click(el::with_text(".widget", "First")));
  ASSERT_TRUE(page->wait_until(el::with_text(".widget.mouse-selected", "First")));
  ASSERT_NO_FATAL_FAILURE(create("Second"));
  ASSERT_TRUE(page->wait_until(el::with_text(".widget.selected", "Second")));
  EXPECT_EQ(with_handles().value_or("<no answer>"), R"(["Second"])");
  ASSERT_TRUE(wait_for_widgets(2));
}

// A user types the name at full speed and at once clicks a card, or moves on with Tab or Enter:
// every character reaches the field it was typed into, and Create stores the whole name.
TEST_F(AuthoringTest, ANameTypedAtFullSpeedIsKeptWhateverFollowsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string name = "Local page";
  const std::string field = el::field("Widget Text");
  const std::string card = el::with_text(".type-card .type-label", "Command");
  const std::vector<std::string> follows = {"click", "Tab", "Return"};
  size_t made = 0;
  for (const auto &follow : follows)
    for (int round = 1; round <= 5; ++round) {
      SCOPED_TRACE(follow + " after the name, round " + std::to_string(round));
      ASSERT_TRUE(page->click(el::css("button[title='Add Widget (N)']")));
      ASSERT_TRUE(page->wait_until(el::with_text(".editor h2", "New Widget")));
      // The card's place is known before the keys go: nothing stands between them and the click.
      auto at = page->reveal(card);
      ASSERT_TRUE(at);
      ASSERT_TRUE(page->click(field));
      ASSERT_TRUE(page->wait_until("document.activeElement === " + field));
      x_type(name);
      if (follow == "click")
        x_click(at->centre().x, at->centre().y);
      else
        x_key(follow);
      EXPECT_TRUE(page->wait_until("(" + field + ").value === " + json::quote(name), 5s))
          << "the field holds " << page->js("return (" + field + ").value;").value_or("?");
      if (follow == "click") {
        EXPECT_TRUE(page->wait_until(el::with_text(".action-current strong", "Command")));
      }
      ASSERT_TRUE(page->click(el::with_text(".editor-footer button", "Create")));
      ASSERT_TRUE(page->wait_until("!" + el::css(".editor")));
      auto widgets = wait_for_widgets(++made);
      ASSERT_TRUE(widgets);
      EXPECT_EQ(text_of(widgets->back(), "name"), name);
    }
}

} // namespace
