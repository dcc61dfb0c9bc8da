// The quick-access page in its two real windows: the tray's right click opens it sized to its
// list, a click runs a widget and records it under the widget's own workspace, edit mode reorders
// by drag, the anchor kind edits the real anchor bar, and a widget taken off the list is taken off
// in its workspace file and in the main window's dashboard.
#include "gui/quick_access_page.h"

#include "json/writer.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::quick_access;
using authoring::PageDriver;
namespace el = authoring::el;

namespace {

const std::string tray = "tray-quick-access";

std::string file_text(const std::filesystem::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

double stored_number(const PrivateHome &home, const std::string &path_in_record) {
  const std::string text = stored_preference(home, path_in_record);
  return text.empty() ? -1 : std::stod(text);
}

bool same_box(desktop::DesktopWindow &w, int x, int y, unsigned width, unsigned height) {
  auto g = x_geometry(w);
  return g.viewable && g.x == x && g.y == y && g.width == width && g.height == height;
}

std::string box_of(desktop::DesktopWindow &w) {
  auto g = x_geometry(w);
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "@(" + std::to_string(g.x) +
         "," + std::to_string(g.y) + (g.viewable ? ")" : ") hidden");
}

TEST(QuickAccessPage, TheTrayWindowListsRunsAndReordersTheQuickAccessWidgets) {
  PrivateHome home;
  StandInPath path({"sh", "dbus-daemon"});
  const auto runs = home.path() / "runs";
  seed_quick_access(home, runs, false);
  QuickAccessProgram program({"tessaline", "--autostart"});

  // Created at (700, 600), sized by its page for three widgets (45 + 32 + 3 * 60 + 50) above the
  // point of the click.
  program.right_click_tray(1000, 800);
  auto *win = program.wait_shown(tray);
  ASSERT_TRUE(win);
  EXPECT_TRUE(poll([&] { return same_box(*win, 700, 493, 300, 307); })) << box_of(*win);
  PageDriver page(*win);
  EXPECT_EQ(listed_names(page), "A,B,C");

  // C lives in the second workspace: its run goes into the history under that one.
  ASSERT_TRUE(page.click(item("C")));
  EXPECT_TRUE(poll([&] { return file_text(runs) == "C"; })) << file_text(runs);
  EXPECT_TRUE(poll([&] { return !x_geometry(*win).viewable; })) << "the window stayed open";
  json::Value::Array history;
  EXPECT_TRUE(poll([&] { return (history = stored_history(*win)).size() == 1; }));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].find("widgetId")->as_string(), "C");
  EXPECT_EQ(history[0].find("workspaceId")->as_string(), "ws-b");
  EXPECT_EQ(history[0].find("workspaceName")->as_string(), "Bravo");

  // Shown again by the next right click; in edit mode A goes onto the lower half of C.
  program.right_click_tray(1000, 800);
  EXPECT_TRUE(poll([&] { return same_box(*win, 700, 493, 300, 307); })) << box_of(*win);
  ASSERT_TRUE(page.click(el::css(".settings-btn")));
  ASSERT_TRUE(page.wait_until(el::with_text(".header h3", "Settings")));
  ASSERT_TRUE(page.html_drag(item("A"), item("C"), 0.5, 0.8));
  EXPECT_TRUE(page.wait_until("[...document.querySelectorAll('.shortcut-name')].map((e) => "
                              "e.textContent.trim()).join() === 'B,C,A'"))
      << listed_names(page);
  EXPECT_TRUE(poll([&] {
    return stored_preference(home, "quickAccessOrder") == R"(["B","C","A"])";
  })) << stored_preference(home, "quickAccessOrder");
  // Nothing ran meanwhile: clicks in edit mode do not run.
  EXPECT_EQ(file_text(runs), "C");
}

TEST(QuickAccessPage, RemovingAWidgetClearsItInItsFileAndInTheMainDashboard) {
  PrivateHome home;
  StandInPath path({"sh", "dbus-daemon"});
  seed_quick_access(home, home.path() / "runs", false);
  QuickAccessProgram program({"tessaline"});
  auto *main = program.wait_shown("main");
  ASSERT_TRUE(main);
  PageDriver dashboard(*main);
  ASSERT_TRUE(dashboard.wait_until(el::css(".widget[data-widget-id='B']")));

  program.right_click_tray(1000, 800);
  auto *win = program.wait_shown(tray);
  ASSERT_TRUE(win);
  PageDriver page(*win);
  ASSERT_TRUE(page.wait_until(el::with_text(".shortcut-name", "B")));
  ASSERT_TRUE(page.click(item("B"), 3));
  ASSERT_TRUE(page.click(el::with_text(".context-menu .menu-item", "Remove from Quick Access")));
  EXPECT_TRUE(poll([&] { return quick_access_of(home, "ws-a", "B") == false; }));
  EXPECT_EQ(quick_access_of(home, "ws-a", "A"), true);
  EXPECT_TRUE(page.wait_until("[...document.querySelectorAll('.shortcut-name')].map((e) => "
                              "e.textContent.trim()).join() === 'A,C'"))
      << listed_names(page);
  // Two widgets: 45 + 32 + 2 * 60 + 50, still above the point of the click.
  EXPECT_TRUE(poll([&] { return same_box(*win, 700, 553, 300, 247); })) << box_of(*win);

  // The main window reloaded its workspaces: B's editor no longer has it marked. The click there
  // takes the focus from the quick-access window, which hides.
  ASSERT_TRUE(dashboard.click(el::with_text(".mode-half", "Edit")));
  EXPECT_TRUE(poll([&] { return !x_geometry(*win).viewable; }))
      << "it stayed after losing the focus";
  ASSERT_TRUE(dashboard.double_click(el::css(".widget[data-widget-id='B']")));
  ASSERT_TRUE(dashboard.wait_until(el::with_text(".editor h2", "Edit Widget")));
  EXPECT_TRUE(dashboard.wait_until(
      "document.querySelector('.quick-access-toggle input[type=checkbox]')?.checked === false"));
}

// The toplevel GTK windows of this process whose type has that name.
std::vector<GtkWindow *> toplevels_of_type(const char *type_name) {
  std::vector<GtkWindow *> out;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l; l = l->next)
    if (g_strcmp0(G_OBJECT_TYPE_NAME(l->data), type_name) == 0 &&
        gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      out.push_back(GTK_WINDOW(l->data));
  g_list_free(all);
  return out;
}

struct Search {
  std::function<bool(GtkWidget *)> wanted;
  std::vector<GtkWidget *> found;
};

void collect(GtkWidget *widget, gpointer data) {
  auto *search = static_cast<Search *>(data);
  if (search->wanted(widget))
    search->found.push_back(widget);
  // Internal children too: the chooser's swatches and buttons are its own.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), collect, search);
}

std::vector<GtkWidget *> descendants(GtkWidget *root, std::function<bool(GtkWidget *)> wanted) {
  Search search{std::move(wanted), {}};
  collect(root, &search);
  return search.found;
}

// The centre of a drawn widget on the root window.
RootPoint centre_of(GtkWidget *widget) {
  GtkWidget *top = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {ox + x + a.width / 2, oy + y + a.height / 2};
}

std::string hex_of(const GdkRGBA &c) {
  char text[8];
  auto byte = [](double v) { return int(std::lround(v * 255)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.red), byte(c.green), byte(c.blue));
  return text;
}

TEST(QuickAccessPage, TheAnchorKindEditsTheRealAnchorBar) {
  PrivateHome home;
  StandInPath path({"sh", "dbus-daemon"});
  seed_quick_access(home, home.path() / "runs", true);
  QuickAccessProgram program({"tessaline", "--autostart"});
  auto *anchor = program.wait_shown("anchor");
  ASSERT_TRUE(anchor);
  PageDriver bar(*anchor);
  const auto before = x_geometry(*anchor);

  // Resting on the bar opens its quick-access window.
  ASSERT_TRUE(bar.hover(el::css(".anchor-clickable")));
  auto *win = program.wait_shown("anchor-quick-access");
  ASSERT_TRUE(win);
  PageDriver page(*win);
  ASSERT_TRUE(page.click(el::css(".settings-btn")));
  ASSERT_TRUE(page.wait_until(el::css(".anchor-editor")));
  // Three widgets and the editor: 45 + 132 + 212 + 50.
  EXPECT_TRUE(poll([&] { return x_geometry(*win).height == 439; })) << box_of(*win);

  ASSERT_TRUE(page.click(el::css("button[title='Increase width']")));
  ASSERT_TRUE(page.click(el::css("button[title='Increase width']")));
  EXPECT_TRUE(page.wait_until(el::with_text(".width-value", "32px")));
  EXPECT_TRUE(poll([&] { return x_geometry(*anchor).width == before.width + 2; }))
      << before.width << " then " << x_geometry(*anchor).width;
  EXPECT_TRUE(poll([&] { return stored_number(home, "anchor.width") == 32; }))
      << stored_preference(home, "anchor.width");

  // The chooser's dialog takes the focus; the window stays, and the colour picked there is
  // stored and reaches the bar.
  ASSERT_TRUE(page.click(el::css("input[type=color]")));
  GtkWindow *dialog = nullptr;
  ASSERT_TRUE(poll([&] {
    auto found = toplevels_of_type("GtkColorChooserDialog");
    dialog = found.empty() ? nullptr : found[0];
    return dialog && gtk_window_is_active(dialog);
  })) << "no colour chooser took the focus";
  auto swatches = descendants(GTK_WIDGET(dialog), [](GtkWidget *w) {
    return g_strcmp0(G_OBJECT_TYPE_NAME(w), "GtkColorSwatch") == 0 && gtk_widget_is_drawable(w);
  });
  ASSERT_GT(swatches.size(), 5u);
  auto chosen = [&] {
    GdkRGBA rgba{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    return hex_of(rgba);
  };
  const std::string offered = chosen();
  auto swatch = centre_of(swatches[5]);
  x_click(swatch.x, swatch.y);
  ASSERT_TRUE(poll([&] { return chosen() != offered; })) << "the swatch was not chosen";
  const std::string colour = chosen();
  auto select = descendants(GTK_WIDGET(dialog), [](GtkWidget *w) {
    return GTK_IS_BUTTON(w) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(w)), "_Select") == 0;
  });
  ASSERT_EQ(select.size(), 1u);
  EXPECT_TRUE(x_geometry(*win).viewable) << "the window closed while the chooser was open";
  auto at = centre_of(select[0]);
  x_click(at.x, at.y);

  EXPECT_TRUE(poll([&] { return stored_preference(home, "anchor.color") == json::quote(colour); }))
      << colour << " vs " << stored_preference(home, "anchor.color");
  EXPECT_TRUE(bar.wait_until("document.documentElement.style.getPropertyValue('--anchor-color') "
                             "=== '" +
                             colour + "'"));
  EXPECT_TRUE(x_geometry(*win).viewable) << "the window closed after the chooser";
  EXPECT_EQ(stored_number(home, "anchor.width"), 32);
}

} // namespace
