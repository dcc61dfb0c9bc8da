// New widgets from the editor of the real main page: the browser choice the first time it opens,
// and what is selected after Create.
#include "gui/authoring_support.h"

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

} // namespace
