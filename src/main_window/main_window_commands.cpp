#include "main_window/window_commands.h"
#include "main_window/window_lookup.h"

namespace tsl::main_window {

namespace {

Result<std::string> null_or(Result<void> r) {
  if (!r)
    return std::move(r).take_error();
  return std::string("null");
}

// Whether the user could bring a hidden main window back: through the tray icon, or through the
// anchor bar's quick-access window.
bool main_has_way_back(App &app) {
  if (app.tray_icon_shown())
    return true;
  Window *anchor = get_webview_window_by_label(app, "anchor");
  if (!anchor)
    return false;
  auto visible = anchor->is_visible();
  return visible && *visible;
}

// Acts on the caller's own window: a quick-access page hides itself the same way. A main window
// with no way back is minimized instead, so it stays on the taskbar.
Result<std::string> minimize_to_tray(commands::Context &c) {
  Window *window = get_webview_window_by_label(c.app, c.call.window_label);
  if (!window)
    return fail("Window '" + c.call.window_label + "' not found");
  if (window->label() == "main" && !main_has_way_back(c.app))
    return null_or(window->minimize());
  return null_or(hide_to_tray(*window));
}

Result<std::string> bring_back_main(commands::Context &c) {
  Window *main = get_webview_window_by_label(c.app, "main");
  if (!main)
    return std::string("null");
  return null_or(bring_back(*main));
}

// The loop ends after this handler returns, so the call still gets its answer.
Result<std::string> quit_app(commands::Context &c) {
  c.app.exit(0);
  return std::string("null");
}

} // namespace

std::vector<commands::Command> main_window_commands() {
  using commands::Run;
  return {
      {"minimize_to_tray", Run::Sync, minimize_to_tray},
      {"show_from_tray", Run::Sync, bring_back_main},
      {"open_main_window", Run::Sync, bring_back_main},
      {"quit_app", Run::Sync, quit_app},
  };
}

} // namespace tsl::main_window
