/*
 * Walks the GTK windows, widgets and list models of this process to find what a test names, turns
 * its place into root-window coordinates and sends pointer input there. The finders look once and
 * return null when nothing matches, so the clicking functions poll them until the widget or row
 * turns up. Coordinates hold only while a window stays put, which is why a click first waits for
 * its target to stop moving. Windows and widgets returned remain GTK's; only a tree path from
 * row_with_text belongs to the caller. Screen colours bypass GTK and are read over a separate X
 * connection.
 */
#include "gui/authoring_gtk_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tsl::gui::authoring {

namespace {

// Buttons keep the mnemonic underscore in their label, so it is removed: "_Open" reads "Open". A
// widget that is neither a label nor a button with a label text gives "".
std::string label_of(GtkWidget *widget) {
  if (GTK_IS_LABEL(widget))
    return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
    std::string text = gtk_button_get_label(GTK_BUTTON(widget));
    std::erase(text, '_');
    return text;
  }
  return "";
}

// Compares the whole text, first of the widget itself and then depth first of its children, which
// finds the label inside a button or row built from several widgets.
bool has_label(GtkWidget *widget, const std::string &label) {
  if (label_of(widget) == label)
    return true;
  bool found = false;
  if (GTK_IS_CONTAINER(widget)) {
    struct Search {
      const std::string *label;
      bool *found;
    } search{&label, &found};
    // gtk_container_forall also visits internal children, which gtk_container_foreach leaves out.
    // It cannot be stopped early, so the callback does nothing once `found` is set.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget *child, gpointer data) {
          auto *s = static_cast<Search *>(data);
          if (!*s->found && has_label(child, *s->label))
            *s->found = true;
        },
        &search);
  }
  return found;
}

} // namespace

// Compares every string column of each row and ends at the first match.
GtkTreePath *row_with_text(GtkTreeModel *model, const std::string &text) {
  struct Search {
    const std::string *text;
    GtkTreePath *found = nullptr;
  } search{&text};
  gtk_tree_model_foreach(
      model,
      [](GtkTreeModel *m, GtkTreePath *path, GtkTreeIter *iter, gpointer data) -> gboolean {
        auto *s = static_cast<Search *>(data);
        for (int c = 0; c < gtk_tree_model_get_n_columns(m); ++c) {
          // The value is read into a gchar pointer below, which only fits a string column.
          if (gtk_tree_model_get_column_type(m, c) != G_TYPE_STRING)
            continue;
          gchar *value = nullptr;
          // GTK hands out a newly allocated copy, freed right after the comparison so that both
          // outcomes release it.
          gtk_tree_model_get(m, iter, c, &value, -1);
          bool same = value && *s->text == value;
          g_free(value);
          if (same) {
            // The path passed in belongs to the walk and does not outlast it, so the caller gets a
            // copy. Returning TRUE then ends the walk.
            s->found = gtk_tree_path_copy(path);
            return TRUE;
          }
        }
        return FALSE;
      },
      &search);
  return search.found;
}

std::vector<std::string> row_texts(GtkTreeModel *model) {
  std::vector<std::string> texts;
  gtk_tree_model_foreach(
      model,
      [](GtkTreeModel *m, GtkTreePath *, GtkTreeIter *iter, gpointer data) -> gboolean {
        for (int c = 0; c < gtk_tree_model_get_n_columns(m); ++c) {
          if (gtk_tree_model_get_column_type(m, c) != G_TYPE_STRING)
            continue;
          gchar *value = nullptr;
          gtk_tree_model_get(m, iter, c, &value, -1);
          // A null text is kept as "", so the row still counts in the result.
          static_cast<std::vector<std::string> *>(data)->push_back(value ? value : "");
          g_free(value);
          // One text for each row: later string columns are ignored.
          break;
        }
        return FALSE;
      },
      &texts);
  return texts;
}

GtkTreeView *open_drop_down_list() {
  GtkTreeView *list = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l && !list; l = l->next) {
    auto *w = GTK_WINDOW(l->data);
    // A popup can exist without being on the screen; asking for a mapped one makes the result null
    // again once the list has closed.
    if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(w)))
      if (auto *tv = find_widget(GTK_WIDGET(w), "GtkTreeView"))
        list = GTK_TREE_VIEW(tv);
  }
  // Frees only the list itself; the windows in it are not the caller's.
  g_list_free(all);
  return list;
}

RootRect row_rect(GtkTreeView *list, GtkTreePath *row) {
  GdkRectangle cell;
  // The cell area is relative to the bin window, which holds the rows without the headers, so that
  // window's origin is added. With the origin at (300, 200), a cell at (0, 48) lies at (300, 248).
  // Only the first column's cell is measured.
  gtk_tree_view_get_cell_area(list, row, gtk_tree_view_get_column(list, 0), &cell);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_tree_view_get_bin_window(list), &x, &y);
  return {x + cell.x, y + cell.y, cell.width, cell.height};
}

std::string screen_colour(RootPoint at) {
  // Opened on the first call and kept for later ones.
  static Display *display = XOpenDisplay(nullptr);
  XImage *image =
      XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return "<no image>";
  const unsigned long pixel = XGetPixel(image, 0, 0);
  // Moves the mask down to its lowest set bit and the pixel by as much. For pixel 0x1f2937 and the
  // mask 0xff00 the shift is 8 and the result 0x29. An empty mask ends the loop at once and gives
  // 0.
  auto part = [&](unsigned long mask) {
    unsigned shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return unsigned((pixel >> shift) & mask);
  };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", part(image->red_mask), part(image->green_mask),
                part(image->blue_mask));
  XDestroyImage(image);
  return text;
}

// The loop does not stop at a match, so with several mapped windows of the same title the last one
// listed is returned.
GtkWindow *find_dialog(const std::string &title) {
  GtkWindow *found = nullptr;
  GList *all = gtk_window_list_toplevels();
  for (GList *l = all; l; l = l->next) {
    auto *w = GTK_WINDOW(l->data);
    const char *t = gtk_window_get_title(w);
    if (t && title == t && gtk_widget_get_mapped(GTK_WIDGET(w)))
      found = w;
  }
  g_list_free(all);
  return found;
}

GtkWidget *find_widget(GtkWidget *root, const std::string &type_name, const std::string &label) {
  if (!root)
    return nullptr;
  // Subtypes match too, and a type name not registered yet matches nothing. Visibility is the
  // widget's own flag: a visible child of a hidden parent is still found.
  if (g_type_is_a(G_OBJECT_TYPE(root), g_type_from_name(type_name.c_str())) &&
      gtk_widget_get_visible(root) && (label.empty() || has_label(root, label)))
    return root;
  GtkWidget *found = nullptr;
  if (GTK_IS_CONTAINER(root)) {
    struct Search {
      const std::string *type_name, *label;
      GtkWidget **found;
    } search{&type_name, &label, &found};
    gtk_container_forall(
        GTK_CONTAINER(root),
        [](GtkWidget *child, gpointer data) {
          auto *s = static_cast<Search *>(data);
          if (!*s->found)
            *s->found = find_widget(child, *s->type_name, *s->label);
        },
        &search);
  }
  return found;
}

// Adds the widget's offset within its top-level window to that window's origin: (20, 40) in a
// window at (500, 300) gives (520, 340). An unrealized widget gives an empty rectangle, which
// click_widget takes as not ready.
RootRect widget_rect(GtkWidget *widget) {
  GtkWidget *top = gtk_widget_get_toplevel(widget);
  GdkWindow *top_window = gtk_widget_get_window(top);
  if (!top_window || !gtk_widget_get_realized(widget))
    return {};
  int origin_x = 0, origin_y = 0, x = 0, y = 0;
  gdk_window_get_origin(top_window, &origin_x, &origin_y);
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {origin_x + x, origin_y + y, a.width, a.height};
}

bool click_widget(GtkWidget *widget) {
  // A dialog that changes its content is resized and placed again: wait until it holds still.
  RootRect last{};
  int still = 0;
  if (!widget || !poll([&] {
        if (!gtk_widget_get_mapped(widget))
          return false;
        auto now = widget_rect(widget);
        // The first real reading differs from the empty `last` and counts 0, so at least six equal
        // readings, 20ms or more apart, come before the click. Any move or resize starts the count
        // again.
        still = now.width > 0 && now.x == last.x && now.y == last.y && now.width == last.width &&
                        now.height == last.height
                    ? still + 1
                    : 0;
        last = now;
        settle(20ms);
        return still >= 5;
      })) {
    ADD_FAILURE() << "no mapped widget to click";
    return false;
  }
  auto c = last.centre();
  x_click(c.x, c.y);
  return true;
}

bool click_widget(GtkWidget *root, const std::string &type_name, const std::string &label) {
  GtkWidget *widget = nullptr;
  // The search is repeated on each try because the widget may not exist yet; the assignment inside
  // keeps the one that was found.
  if (!poll([&] { return (widget = find_widget(root, type_name, label)) != nullptr; })) {
    ADD_FAILURE() << "no " << type_name << " \"" << label << "\" to click";
    return false;
  }
  return click_widget(widget);
}

bool pick_in_file_dialog(const std::string &file_name) {
  GtkWindow *dialog = nullptr;
  if (!poll([&] { return (dialog = find_dialog("Select File")) != nullptr; })) {
    ADD_FAILURE() << "no open dialog";
    return false;
  }
  // Pointer input goes to whatever window is on top at that point, so the dialog is raised first.
  gtk_window_present(dialog);
  if (!click_widget(GTK_WIDGET(dialog), "GtkSidebarRow", "Home"))
    return false;
  // The folder's files come in after the click.
  GtkTreeView *list = nullptr;
  GtkTreePath *row = nullptr;
  // View and model are looked up afresh on each try, as they may change while the folder loads.
  // The poll's own result is not needed: `row` stays null on a timeout, and a found row ends the
  // poll, so only one path is ever allocated.
  poll([&] {
    if (auto *tv = find_widget(GTK_WIDGET(dialog), "GtkTreeView")) {
      list = GTK_TREE_VIEW(tv);
      if (auto *model = gtk_tree_view_get_model(list))
        row = row_with_text(model, file_name);
    }
    return row != nullptr;
  });
  if (!row) {
    ADD_FAILURE() << "no file " << file_name << " in the dialog";
    return false;
  }
  // Rows may still shift as more files come in, so the list gets time to settle before the row is
  // measured.
  settle(200ms);
  const auto at = row_rect(list, row).centre();
  gtk_tree_path_free(row);
  x_double_click(at.x, at.y);
  // The dialog closing is the sign that the double click chose the file.
  if (!poll([&] { return find_dialog("Select File") == nullptr; })) {
    ADD_FAILURE() << "the double click on " << file_name << " left the dialog open";
    return false;
  }
  return true;
}

} // namespace tsl::gui::authoring
