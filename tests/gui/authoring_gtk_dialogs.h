// The GTK windows the web view and the program open over the main page (the colour chooser, the
// file chooser, the drop-down lists of the page), found in this process and driven with XTest
// as a user's pointer would; and the colours the screen shows.
#pragma once

#include "gui/x_input.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace tsl::gui::authoring {

// The colour the screen shows at a point, as "#rrggbb".
std::string screen_colour(RootPoint at);

// A mapped top-level GTK window of this process with that title, or none.
GtkWindow *find_dialog(const std::string &title);
// The first visible widget under `root` of the type (by GType name, "GtkButton") whose label (or
// the label of a child) reads `label`; an empty label matches any.
GtkWidget *find_widget(GtkWidget *root, const std::string &type_name,
                       const std::string &label = "");
// The first row of a list model with a text column that reads `text`, or null; free it.
GtkTreePath *row_with_text(GtkTreeModel *model, const std::string &text);
// The text of each row of a list model with a text column, in order.
std::vector<std::string> row_texts(GtkTreeModel *model);
// The list of the page's drop-down list that is open now (WebKit shows the options in a tree
// view of a popup window of its own), or null while none is open.
GtkTreeView *open_drop_down_list();
// Where a row of a tree view lies on the root window.
RootRect row_rect(GtkTreeView *list, GtkTreePath *row);
// Where a realized widget lies on the root window.
RootRect widget_rect(GtkWidget *widget);
// Clicks the centre of a widget of a dialog, once it is mapped and holds still.
bool click_widget(GtkWidget *widget);
// Waits for the first widget under `root` as find_widget finds it, then clicks it.
bool click_widget(GtkWidget *root, const std::string &type_name, const std::string &label = "");
// In the program's open dialog ("Select File"): the Home place, then a double click on the file.
bool pick_in_file_dialog(const std::string &file_name);

} // namespace tsl::gui::authoring
