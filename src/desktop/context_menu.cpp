/*
 * Edits the menu WebKit proposes, in place and before it opens; a single pass both removes entries
 * and finds out whether the menu is worth showing.
 */
#include "desktop/context_menu.h"

namespace tsl::desktop {
namespace {

bool is_navigation(WebKitContextMenuAction action) {
  switch (action) {
  case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
  case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
  case WEBKIT_CONTEXT_MENU_ACTION_STOP:
  case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    return true;
  default:
    return false;
  }
}

gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, WebKitHitTestResult *,
                         gpointer) {
  bool anything_left = false;
  // The list belongs to the menu and changes as items are removed, so the walk uses a shallow
  // copy; g_list_free releases only the copy's nodes.
  GList *items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList *it = items; it; it = it->next) {
    auto *item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (is_navigation(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
    else if (!webkit_context_menu_item_is_separator(item))
      anything_left = true;
  }
  g_list_free(items);
  // TRUE counts as handled and keeps the menu from opening; separators alone lead here too.
  return anything_left ? FALSE : TRUE;
}

} // namespace

void trim_context_menu(WebKitWebView *view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

} // namespace tsl::desktop
