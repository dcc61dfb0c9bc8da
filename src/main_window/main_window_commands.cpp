#include "main_window/window_commands.h"
#include "main_window/window_lookup.h"

namespace tsl::main_window {

namespace {

Result<std::string> null_or(Result<void> r) {
  if (!r)
    return std::move(r).take_error();
  return std::string("null");
}

// Acts on the caller's own window: a quick-access page hides itself the same way.
Result<std::string> minimize_to_tray(commands::Context &c) {
  Window *window = get_webview_window_by_label(c.app, c.call.window_label);
  if (!window)
    return fail("Window '" + c.call.window_label + "' not found");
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
