/*
 * Holds the program's fixed tables and answers two questions from them: may this window call this
 * service, and may this URL be opened. build_app_context fills an AppContext from literals and
 * build-time macros; allows and url_in_scope then only read it. Both refuse by default, so a label
 * in no set, an operation missing from the label's sets or a URL under no pattern gives false.
 */
#include "desktop/config.h"
#include "desktop/update_source.h"

#include <algorithm>
#include <string_view>

namespace tsl::desktop {

namespace {

// The services both sets grant: events, the version query and the window queries.
const std::set<std::string> core_operations = {
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
    "plugin:app|version",  "plugin:app|name",       "plugin:window|is_visible",
};

// The base comes in by value, so each caller extends its own copy and core_operations stays as it
// is; an operation named twice is held once.
std::set<std::string> with(std::set<std::string> base, std::initializer_list<const char *> more) {
  for (const char *op : more)
    base.insert(op);
  return base;
}

WindowSpec main_window() {
  WindowSpec w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Tessaline";
  w.width = 800.0;
  w.height = 600.0;
  w.visible = false; // the window-state service shows it
  w.file_drop = false;
  return w;
}

} // namespace

// The program's icon at 32 x 32, rendered by the build (pack/render_icon.cpp).
extern const std::array<uint8_t, 32 * 32 * 4> WINDOW_ICON_RGBA;

// A label may stand in several sets and their grants add up, so a set that has the label but lacks
// the operation does not end the search. With the sets below, "tray-quick-access" may call
// "plugin:window|hide" and "main" may not.
bool AppContext::allows(std::string_view label, std::string_view operation) const {
  for (const auto &set : permissions) {
    bool member = std::find(set.windows.begin(), set.windows.end(), label) != set.windows.end();
    if (member && set.operations.count(std::string(operation)))
      return true;
  }
  return false;
}

bool AppContext::url_in_scope(std::string_view url) const {
  for (const auto &pattern : opener_scope) {
    std::string_view prefix(pattern);
    if (prefix.ends_with('*'))
      prefix.remove_suffix(1);
    if (url.starts_with(prefix))
      return true;
  }
  return false;
}

// Reads core_operations, which is filled during static initialization, so it must not be called
// from another file's static initializer.
AppContext build_app_context() {
  AppContext c;
  c.product_name = "Tessaline";
  c.identifier = "Tessaline";
  c.program_name = "tessaline";
  c.version = "1.5.0";
  c.window_icon = WINDOW_ICON_RGBA;
  c.declared_windows = {main_window()};
  c.permissions = {
      {"main-capability",
       {"main"},
       with(core_operations,
            {"plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled",
             "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
             "plugin:updater|download_and_install", "plugin:opener|open_url",
             "plugin:opener|reveal_item_in_dir", "plugin:window-state|save_window_state",
             "plugin:window-state|restore_state", "plugin:window-state|filename"})},
      {"quick-access-capability",
       {"anchor-quick-access", "tray-quick-access"},
       with(core_operations,
            {"plugin:window|hide", "plugin:window|show", "plugin:window|set_focus"})},
  };
  c.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  // Deployment values, set by whoever builds a release (see the README).
  if (!std::string_view(TSL_UPDATE_ENDPOINT).empty())
    c.updater.endpoints = {TSL_UPDATE_ENDPOINT};
  c.updater.pubkey = TSL_UPDATE_PUBKEY;
  c.window_state_file = ".window-state.json";
  return c;
}

} // namespace tsl::desktop
